// Qt's own texts are shown in Brazilian Portuguese once the program loads Qt's
// translation: a file dialog's buttons, an edit's context menu.

#include "KovaApplication.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {
QStringList textos(const QList<QAction*>& acoes) {
    QStringList r;
    for (const QAction* a : acoes)
        if (!a->isSeparator()) r << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return r;
}
} // namespace

class TestTraducao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(CarregaTraducaoQt(*QCoreApplication::instance()),
                 "Qt's pt_BR translation is missing: run scripts/install-deps.sh (qt6-translations-l10n)");
    }

    void dialogoDeArquivo() {
        QFileDialog d(nullptr, QStringLiteral("Abrir arquivo"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.show();
        auto* botoes = d.findChild<QDialogButtonBox*>();
        QVERIFY(botoes);
        QStringList r;
        for (const QAbstractButton* b : botoes->buttons())
            r << b->text().remove(QLatin1Char('&'));
        r.sort();
        QCOMPARE(r, (QStringList{QStringLiteral("Abrir"), QStringLiteral("Cancelar")}));
        d.setAcceptMode(QFileDialog::AcceptSave);
        QVERIFY(botoes->button(QDialogButtonBox::Open) || botoes->button(QDialogButtonBox::Save));
        const QAbstractButton* salvar = botoes->button(QDialogButtonBox::Save)
                                            ? botoes->button(QDialogButtonBox::Save)
                                            : botoes->button(QDialogButtonBox::Open);
        QCOMPARE(salvar->text().remove(QLatin1Char('&')), QStringLiteral("Salvar"));
    }

    void menuDoCampo() {
        QLineEdit e;
        e.setText(QStringLiteral("texto"));
        std::unique_ptr<QMenu> menu(e.createStandardContextMenu());
        const QStringList t = textos(menu->actions());
        for (const char* esperado : {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Selecionar Tudo"})
            QVERIFY2(t.contains(QString::fromUtf8(esperado), Qt::CaseInsensitive),
                     qPrintable(t.join(QLatin1String(" | "))));
    }
};

QTEST_MAIN(TestTraducao)
#include "test_traducao.moc"
