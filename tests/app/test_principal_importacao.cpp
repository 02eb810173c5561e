/*
 * Triggers the main window's import action with a modal hook standing in for the user, so the
 * tests never wait on a real dialog. The document hooks, shared by all the tests, decide whether a
 * document window seems to exist and whether its headers can be closed. Each test sets them before
 * triggering, then checks which dialog classes the modal hook recorded, the current help file and
 * the messages shown.
 */
#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "MensagensRoteiro.h"
#include "UComandDocumento.h"
#include "UImport.h"
#include "UPrincip.h"

#include <QAction>
#include <QStackedWidget>
#include <QTest>

// The main window's "&Importar Documentos...": the import window, shown modally while
// the import's own help file is the application's.
class TestPrincipalImportacao : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, even a failed one, so hooks set in one test
    // cannot leak into the next.
    void cleanup() { ganchosDocumento() = GanchosDocumento(); }

    void abreAJanelaComAAjudaDaImportacao() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        QString ajudaDurante;
        // Stays -1 if the dialog is not a TF_Import, so the later comparison with 0 fails in that
        // case too.
        int pagina = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            ajudaDurante = Ajuda::arquivo();
            if (auto* w = qobject_cast<TF_Import*>(&d)) pagina = w->pc_Import->currentIndex();
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        QAction* acao = janela.acao(QStringLiteral("ImportarDocumentos1"));
        QVERIFY(acao && acao->isEnabled());
        acao->trigger();
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Import")});
        QVERIFY(ajudaDurante.endsWith(QStringLiteral("Help/IMPORTAR.HLP")));
        QCOMPARE(pagina, 0);
        // The global pointer must be null again once the modal window has closed.
        QVERIFY(!F_Import);
        // Without a document window the import's help file stays.
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/IMPORTAR.HLP")));
        QCOMPARE(roteiro->textos(), QStringList());

        // With a document window (its header closed) the default comes back.
        ganchosDocumento().existeJanela = [] { return true; };
        acao->trigger();
        // The recorded classes accumulate over both triggers: one entry from each makes 2.
        QCOMPARE(modal.classes.size(), 2);
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));
    }

    void documentoQueNaoFechaNaoAbreAImportacao() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        auto& g = ganchosDocumento();
        g.existeJanela = [] { return true; };
        g.cabecalhoAberto = [] { return true; };
        // The exception must end as a shown message with this same text, and the import window
        // must not open.
        g.fechaCabecalhos = [] { throw ErroRegra(QStringLiteral("O campo CNPJ deve ser preenchido.")); };
        TF_Princip janela;
        janela.acao(QStringLiteral("ImportarDocumentos1"))->trigger();
        QVERIFY(modal.classes.isEmpty());
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O campo CNPJ deve ser preenchido.")});
    }
};

QTEST_MAIN(TestPrincipalImportacao)
#include "test_principal_importacao.moc"
