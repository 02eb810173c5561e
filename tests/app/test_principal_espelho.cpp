// The main window's two mirror commands.
#include "AmbienteTeste.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "UComandDocumento.h"
#include "UPrincip.h"

#include <QTest>

class TestPrincipalEspelho : public QObject {
    Q_OBJECT

private slots:
    void menu_data();
    void menu();
};

void TestPrincipalEspelho::menu_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("resumido") << QStringLiteral("Espelho1")
                              << QStringLiteral("Parâmetros para Emissão de Espelho das Declarações");
    QTest::newRow("detalhado") << QStringLiteral("EspelhoDetalhado1")
                               << QStringLiteral(
                                      "Parâmetros para Emissão de Espelho Detalhado das Declarações");
}

void TestPrincipalEspelho::menu() {
    QFETCH(QString, acao);
    QFETCH(QString, titulo);
    AmbienteTeste env;
    TF_Princip principal;
    QString mostrado;
    GanchoModalTeste gancho([&](QDialog& dlg) {
        mostrado = dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    DocumentoFechado = false;
    JanelaTeste j(principal);
    QVERIFY(j.triggerAction(acao));
    // The open document is closed before the dialog is shown.
    QVERIFY(DocumentoFechado);
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("TF_Espelho")});
    QCOMPARE(mostrado, titulo);
}

QTEST_MAIN(TestPrincipalEspelho)
#include "test_principal_espelho.moc"
