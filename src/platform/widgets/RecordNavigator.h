#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class Dataset;
class QToolButton;

// The eight buttons over a dataset: first, prior, next, last, insert, delete, post
// and cancel, with their hints, enabled by the dataset's state. Controls bound to
// the dataset write their pending text before a button acts. After "+", the grid of
// the same window that shows the dataset takes the focus on the new row's first
// editable column, so what is typed next goes into the new row.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel };

    explicit RecordNavigator(QWidget* parent = nullptr);
    ~RecordNavigator() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const;

    // Object names "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete",
    // "nbPost", "nbCancel".
    QToolButton* button(Button which) const { return m_buttons[size_t(which)]; }
    // "Excluir o registro?" titled "Confirma?" before deleting (on by default; off
    // when the dataset's own handler asks).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    // Runs before a button acts; throwing Abortar stops it.
    std::function<void(Button)> beforeAction;

    // What a click does (inside protegido).
    void click(Button which);

private:
    void updateButtons();

    QPointer<Dataset> m_dataset;
    std::array<QToolButton*, 8> m_buttons{};
    bool m_confirmDelete = true;
    std::vector<QMetaObject::Connection> m_connections;
};
