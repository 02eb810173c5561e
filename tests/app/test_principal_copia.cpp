/*
 * Triggers the backup action on a real main window and judges the outcome by two recorders: the
 * modal hook logs dialog classes, the installed script logs messages. The first case expects one
 * dialog and no message. The second fakes an open document through the shared document hooks,
 * which first refuse to close it and then let it go.
 */
#include "AmbienteTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "MensagensRoteiro.h"
#include "UComandDocumento.h"
#include "UCopia.h"
#include "UPrincip.h"

#include <QAction>
#include <QListWidget>
#include <QTest>

// "Copia de Segurança..." of the Utilitários menu: the backup window, shown only
// when no document stays open.
class TestPrincipalCopia : public QObject {
    Q_OBJECT

private slots:
    void abreJanelaDeCopia() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(QStringLiteral("080.111.11-1"));
        // Stays -1 unless the hook meets a TF_Copia, so a missing window cannot pass for an empty
        // list.
        int linhas = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            if (auto* c = qobject_cast<TF_Copia*>(&d)) linhas = c->lb_Contrib->count();
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        QAction* acao = janela.acao(QStringLiteral("CopiaSeguranca1"));
        QVERIFY(acao);
        QCOMPARE(acao->text(), QStringLiteral("&Copia de Segurança..."));
        QVERIFY(acao->isEnabled());
        acao->trigger();
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Copia")});
        QCOMPARE(linhas, 1); // the window was shown listed
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void documentoQueNaoFechaImpedeACopia() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        auto& g = ganchosDocumento();
        bool aberto = true;
        g.existeJanela = [&] { return aberto; };
        g.cabecalhoAberto = [&] { return aberto; };
        g.fechaCabecalhos = [&] { throw ErroRegra(QStringLiteral("O campo CNPJ deve ser preenchido.")); };
        // Of these hooks only this one clears aberto; closing the headers alone leaves the
        // document open.
        g.liberaJanela = [&] { aberto = false; };
        {
            TF_Princip janela;
            janela.acao(QStringLiteral("CopiaSeguranca1"))->trigger();
            QCOMPARE(modal.classes, QStringList());
            QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O campo CNPJ deve ser preenchido.")});
            // With a closer that no longer throws, the same action gets as far as liberaJanela and
            // the dialog opens.
            g.fechaCabecalhos = [] {};
            janela.acao(QStringLiteral("CopiaSeguranca1"))->trigger();
            QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Copia")});
            QVERIFY(!ExisteDocumentoAberto());
        }
        // The hooks hold references to the local aberto, so they are replaced before it goes out
        // of scope, after the window is destroyed.
        g = GanchosDocumento();
    }
};

QTEST_MAIN(TestPrincipalCopia)
#include "test_principal_copia.moc"
