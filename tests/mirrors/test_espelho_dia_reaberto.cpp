// A document opened again in another presentation, then printed in detailed mode
// without its coffee page ever being shown: the mirror's first page and its coffee
// page tell the same presentation.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "EspelhoTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UData.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"
#include "URecibos.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("06/2017");
// The same month as Ref in year-month form, the form the AAMMREF column of DECCAFE takes. The two
// have to change together, or the coffee row belongs to another month than the document.
const QString AAMM = QStringLiteral("201706");
// Portrait grid of the memory page (2000 x 2800), then landscape (2800 x 2000).
constexpr int HU = 10, HV = 14;
// Both orientations share a 200 by 200 grid, so a cell is 2800 / 200 = 14 by 2000 / 200 = 10
// pixels in landscape.
constexpr int PU = 14, PV = 10;

// Stands in for the answer of the opening dialog. Only the presentation varies, so a difference
// between rows of the test comes from it alone.
ResultadoAbrirDocumento documento(int forma) {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    r.Referencia = Ref;
    r.FormaApresentacao = forma;
    r.SecoesEspeciais = QStringLiteral("D");
    return r;
}

// The date window confirmed as it comes.
GanchoModalTeste confirmaData() {
    // A dialog other than the date window is rejected, so an unexpected one is not confirmed by
    // accident. Clicking the button runs the window's own handling, whose result is passed on.
    return GanchoModalTeste([](QDialog& d) {
        auto* janela = qobject_cast<TF_Data*>(&d);
        if (!janela) return int(QDialog::Rejected);
        janela->btn_ok->click();
        return janela->result();
    });
}

// Gives an empty string when no text starts at the point, so an absent text shows up as a failed
// comparison and no empty optional is dereferenced.
QString textoEm(const PaginaImpressa& p, int x, int y) {
    const auto t = textoQueComecaEm(p, x, y);
    return t ? t->texto : QString();
}
} // namespace

class TestEspelhoDIAReaberto : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the presentation stored first, the one chosen on reopening, and the wording
    // on each page. The coffee page abbreviates, hence two expected texts.
    void cafeAcompanhaApresentacao_data() {
        QTest::addColumn<int>("antes");
        QTest::addColumn<int>("depois");
        QTest::addColumn<QString>("primeiraPagina");
        QTest::addColumn<QString>("paginaCafe");
        QTest::newRow("original reaberto fora do prazo")
            << 0 << 2 << QStringLiteral(": Original fora do prazo")
            << QStringLiteral(": Orig. fora do prazo");
        QTest::newRow("retificadora fora do prazo")
            << 0 << 3 << QStringLiteral(": Retificadora fora do prazo")
            << QStringLiteral(": Ret. fora do prazo");
        QTest::newRow("fora do prazo reaberto no prazo")
            << 2 << 0 << QStringLiteral(": Original no prazo") << QStringLiteral(": Orig. no prazo");
    }
    void cafeAcompanhaApresentacao() {
        QFETCH(int, antes);
        QFETCH(int, depois);
        QFETCH(QString, primeiraPagina);
        QFETCH(QString, paginaCafe);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosDocumentoGuardados guardados;
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        AtividadePrincipal = QStringLiteral("C");
        const RelogioFixo relogio(QDate(2017, 8, 15));
        insereReferenciasAbertura(amb.db(), Ref);
        amb.insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), QStringLiteral("201708")},
                                            {QStringLiteral("VLUFIR"), 3.2268}});
        amb.adicionaContribuinte(Insc);
        // The document and its coffee row both start with the old presentation, so a coffee page
        // that kept it would print the wrong text.
        amb.adicionaDocumento(Insc, Ref, 0, antes);
        amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("AAMMREF"), AAMM},
                                               {QStringLiteral("STORIGINAL"), QString::number(antes)},
                                               {QStringLiteral("QTGLOBINI"), 100.0},
                                               {QStringLiteral("QTGLOBFIM"), 100.0}});
        {
            // The window and the dialog hook live only while the document is open. CafePreparado
            // is read before closing, because F_Dia is null afterwards.
            QMainWindow mw;
            auto modal = confirmaData();
            QVERIFY(AbreDocumentoNoEditor(&mw, documento(depois), 0));
            QVERIFY(!F_Dia->CafePreparado);
            FechaDocumento();
            QVERIFY(!F_Dia);
        }
        // The new presentation has to be stored before the mirror reads the document.
        QCOMPARE(valorUnico(Banco::principal(),
                            QStringLiteral("SELECT STTIPO FROM SITDIA WHERE CDINSCEST = ?"), {Insc})
                     .toInt(),
                 depois);

        DocumentoEspelho doc(amb, QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), Insc, Ref);
        ImpressaoMemoria e;
        ImprimeEspelhoDIA(e.impressora, doc.ds, false, true, false);
        QCOMPARE(textoEm(e.trabalho(0).paginas.at(0), 30 * HU, 24 * HV), primeiraPagina);
        const PaginaImpressa& cafe =
            e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho")).paginas.at(0);
        // Column 180, row 22 of the landscape grid: x = 180 * 14 = 2520, y = 22 * 10 = 220.
        QCOMPARE(textoEm(cafe, 180 * PU, 22 * PV), paginaCafe);
    }
};

QTEST_MAIN(TestEspelhoDIAReaberto)
#include "test_espelho_dia_reaberto.moc"
