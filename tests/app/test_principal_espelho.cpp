// The main window's two mirror commands.
#include "AmbienteTeste.h"
#include "ConfiguracaoImpressao.h"
#include "DialogoRealTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "UComandDocumento.h"
#include "UEspelho.h"
#include "UPrincip.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class TestPrincipalEspelho : public QObject {
    Q_OBJECT

private slots:
    void menu_data();
    void menu();
    void tecladoVoltaAposImprimir_data();
    void tecladoVoltaAposImprimir();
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

void TestPrincipalEspelho::tecladoVoltaAposImprimir_data() {
    QTest::addColumn<QString>("acao");
    QTest::newRow("resumido") << QStringLiteral("Espelho1");
    QTest::newRow("detalhado") << QStringLiteral("EspelhoDetalhado1");
}

// A mirror printed into a PDF and its message answered with Enter, through the real
// modal loops of the dialog and of the box: the main window is the active one again,
// with a focus, so its menus answer the keyboard (Alt+D opens "Documento"). Each
// dialog is answered by a watcher of its own (the one busy in the dialog's OK
// cannot answer the box opened from it); a dialog still open after a while is
// closed, so the test fails rather than hangs.
void TestPrincipalEspelho::tecladoVoltaAposImprimir() {
    QFETCH(QString, acao);
    const QString insc = QStringLiteral("081.000.01-1");
    AmbienteTeste env;
    env.adicionaContribuinte(insc, QStringLiteral("ALFA LTDA"));
    env.adicionaDocumento(insc, QStringLiteral("05/2010"), 0, 0, {{"VLDEBPER", 1000.01}});
    env.insere(QStringLiteral("UFIR"), {{"AAMMREF", "201005"}, {"VLUFIR", 2.0}});
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelhos.pdf"));
    ConfiguracaoImpressao::atual() = ConfiguracaoImpressao();
    ConfiguracaoImpressao::atual().destino = ConfiguracaoImpressao::Destino::Pdf;
    ConfiguracaoImpressao::atual().arquivoEscolhido = arquivo;
    const CaixasReais caixas;
    TF_Princip janela;
    {
        GanchoModalTeste novidades; // the news of the start, rejected
        QVERIFY(JanelaTeste(janela).mostra());
        QApplication::processEvents();
    }
    QStringList respondidos;
    QString mensagem;
    const VigiaDialogoReal vigiaEspelho(
        respondidos, [](QDialog* d) { return qobject_cast<TF_Espelho*>(d) != nullptr; },
        [](QDialog& d) {
            auto& e = static_cast<TF_Espelho&>(d);
            e.me_MMAARef->defineTextoMascara(QStringLiteral("05/2010"));
            QTest::mouseClick(e.OKBtn, Qt::LeftButton);
            if (e.isVisible()) e.reject();
        });
    const VigiaDialogoReal vigiaCaixa(
        respondidos, [](QDialog* d) { return qobject_cast<QMessageBox*>(d) != nullptr; },
        [&mensagem](QDialog& d) {
            mensagem = static_cast<QMessageBox&>(d).text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    {
        const LimiteDeEspera limite;
        QVERIFY(JanelaTeste(janela).triggerAction(acao));
        QVERIFY(!limite.esgotado());
    }
    QCOMPARE(respondidos, (QStringList{QStringLiteral("TF_Espelho"), QStringLiteral("QMessageBox")}));
    QCOMPARE(mensagem, QStringLiteral("Espelho(s) Impresso(s) corretamente!"));
    QVERIFY(QFileInfo(arquivo).size() > 0);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&janela));
    QWidget* foco = QApplication::focusWidget();
    QVERIFY(foco && foco->window() == &janela);
    QTest::keyClick(foco, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QCOMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(), QStringLiteral("&Documento"));
    QApplication::activePopupWidget()->close();
}

QTEST_MAIN(TestPrincipalEspelho)
#include "test_principal_espelho.moc"
