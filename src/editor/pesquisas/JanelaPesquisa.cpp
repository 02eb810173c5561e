/*
 * Builds the parts that search windows have in common and ties them to callbacks given by the
 * window. Each callback goes through protegido, so a failure inside it does not escape into Qt's
 * event handling. The window decides when to accept; nothing here closes it except Cancelar.
 */
#include "JanelaPesquisa.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace janela_pesquisa {
namespace {
// Takes the function by value and moves it into the lambda, so the connection owns its copy and
// does not depend on the caller's reference.
auto protege(std::function<void()> fn) {
    return [fn = std::move(fn)] { protegido(fn); };
}
} // namespace

void preparaGrade(DataGrid& grade, const std::function<void()>& escolhe) {
    DataGrid::Options so;
    so.editing = false;
    so.insert = false;
    so.remove = false;
    so.tabs = false;
    grade.setOptions(so);
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    QObject::connect(&grade, &QAbstractItemView::doubleClicked, &grade, protege(escolhe));
}

QHBoxLayout* botoesOkCancelar(QDialog& janela, QPushButton*& ok, QPushButton*& cancelar,
                              const std::function<void()>& escolhe) {
    ok = new QPushButton(QStringLiteral("OK"), &janela);
    ok->setObjectName(QStringLiteral("cb_Ok"));
    ok->setDefault(true);
    cancelar = new QPushButton(QStringLiteral("Cancelar"), &janela);
    cancelar->setObjectName(QStringLiteral("cb_Cancelar"));
    QObject::connect(ok, &QPushButton::clicked, &janela, protege(escolhe));
    QObject::connect(cancelar, &QPushButton::clicked, &janela, &QDialog::reject);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    return botoes;
}

void atalhoLocalizar(QDialog& janela, const std::function<void()>& localiza) {
    auto* atalho = new QShortcut(QKeySequence(Qt::Key_F3), &janela);
    atalho->setObjectName(QStringLiteral("atalhoLocalizar"));
    // The children must be included because the focus is normally on a control, not on the window
    // itself.
    atalho->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(atalho, &QShortcut::activated, &janela, protege(localiza));
}
} // namespace janela_pesquisa
