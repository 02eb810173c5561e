#pragma once

#include "Dataset.h"

#include <QObject>

// Data module of the backup window: the taxpayer table, read in registration order
// to list the taxpayers that can be backed up.
class TDMCopia : public QObject {
    Q_OBJECT
public:
    explicit TDMCopia(QObject* parent = nullptr);

    Dataset t_Contr; // SITCONTR, primary-key order
};

extern TDMCopia* DMCopia;
