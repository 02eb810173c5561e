// The delivery window: the month's list, the choice, and the run from the validations
// to the delivery file and the offer to transmit it.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "LancadorRegistro.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "ReferenciaTeste.h"
#include "UComandUtil.h"
#include "UDMDia_MRESC.h"
#include "UGerar.h"
#include "UGerarMidia.h"
#include "UGerarRecibo.h"
#include "UPend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The month most helpers work on, in the mm/yyyy form of the DTREF column. The same month is
// "201807" in DIASIMPL rows and year first in the delivery file's name, KOVA201807001.VOR, so
// changing it means changing those literals too.
const QString Ref = QStringLiteral("07/2018");
// Kept in ascending order, because the window lists the taxpayers in that order: item i of the
// list is Inscricoes[i], and tests compare the order of validation with this list directly. With
// documentos() the producer comes after them, as item 4.
const QStringList Inscricoes{QStringLiteral("081.000.01-1"), QStringLiteral("081.000.02-2"),
                             QStringLiteral("081.000.03-3"), QStringLiteral("081.000.04-4")};
const QString Produtor = QStringLiteral("1234567-89");

// Turns a literal list of column and value pairs into the map that AmbienteTeste::insere takes. A
// column given twice keeps its last value, since insert replaces.
QVariantMap mapa(std::initializer_list<std::pair<const char*, QVariant>> valores) {
    QVariantMap m;
    for (const auto& [k, v] : valores)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// Inserts one producer's note in which just the month and the number vary. Two notes of one month
// therefore differ in NRNOTA alone, and still make a single line in the window's list.
void nota(const AmbienteTeste& amb, const QString& ref, const QString& numero) {
    amb.insere(QStringLiteral("PRODUTORRURAL"), mapa({{"NRINSCEST", Produtor},
                                                      {"DTREF", ref},
                                                      {"NRNOTA", numero},
                                                      {"SGLOCAL", QStringLiteral("ES")},
                                                      {"DTEMISSAO", QStringLiteral("2018-07-10")},
                                                      {"NRINSCDEST", Inscricoes[0]},
                                                      {"NTOPERACAO", 1},
                                                      {"TPOPERACAO", 1},
                                                      {"VLNOTA", 100.0},
                                                      {"VLICMS", 0.0},
                                                      {"STTIPO", 0}}));
}

// Four taxpayers with a Regime Normal document of 07/2018 and of 06/2018, a producer
// with notes in both months.
void documentos(const AmbienteTeste& amb) {
    QVariantMap custos; // quadro C filled with zeros: nothing for the validation to report
    for (const char* c : {"VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLRETIRADA", "VLTRIBFED", "VLCONTPREV",
                          "VLTRIBMUN", "VLBRUFOLHA"})
        custos.insert(QString::fromLatin1(c), 0.0);
    // The last digit of the registration names the company, so 081.000.03-3 becomes "EMPRESA 3".
    // The 06/2018 document is there to be left out: a row of that month in a delivery of 07/2018
    // shows that the copy did not filter by month.
    for (const QString& i : Inscricoes) {
        amb.adicionaContribuinte(i, QStringLiteral("EMPRESA ") + i.right(1));
        amb.adicionaDocumento(i, Ref, 0, 0, custos);
        amb.adicionaDocumento(i, QStringLiteral("06/2018"));
    }
    amb.adicionaContribuinte(Produtor, QStringLiteral("PRODUTOR RURAL"));
    // Two notes in the month and one outside it: the list gains one line, for five in all, while
    // the delivery must carry two rows of PRODUTORRURAL, not one and not three.
    nota(amb, Ref, QStringLiteral("0000001"));
    nota(amb, Ref, QStringLiteral("0000002"));
    nota(amb, QStringLiteral("06/2018"), QStringLiteral("0000003"));
}

// Validations that find nothing (or the errors asked for), and no wait.
struct Ganchos {
    // Registrations the hooks report errors for. It is read when a hook is called, so a test may
    // fill it after construction, as long as that is before OK.
    QStringList comErros;
    // Each validated registration in order of call, from the DIA and the DS hooks alike; an empty
    // list proves that a run stopped before its first validation.
    QStringList validados;
    // The hooks capture this, so the object must stay in place while a window can run. It also
    // names the real generator, which means that a test wanting another generator has to set it
    // after building this object.
    Ganchos() {
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        // A hook answers in two ways: the return value says whether the validation was carried
        // through, and the global QtdErros says how many errors it found. Returning true with
        // errors lets the run go on to the next document; returning false ends it.
        ganchosGerar().validaDIA = [this](const QString& insc, const QString& ref, bool, TDMDia_MRESC& mapa) {
            validados << insc;
            // The map module handed over must already be on the document being validated. qFail
            // records the failure but does not leave the lambda, so the run continues and the test
            // is still reported as failed.
            if (mapa.NrInscEst() != insc || mapa.DtRef() != ref)
                QTest::qFail("mapa de outro documento", __FILE__, __LINE__);
            // Set on every call, zero included, so that the count of one document is not taken for
            // that of the next.
            QtdErros = comErros.contains(insc) ? 1 : 0;
            return true;
        };
        ganchosGerar().validaDS = [this](const QString& insc, const QString&, bool) {
            validados << insc;
            QtdErros = comErros.contains(insc) ? 2 : 0;
            return true;
        };
        ganchosGerar().aguarda = [](quint16) {};
    }
    // Puts back an empty set of hooks, including an aoAvancar or validaDIA that a test installed
    // itself and that captures its locals. Tests declare this object before the window, so the
    // window is destroyed first and the hooks after it.
    ~Ganchos() { ganchosGerar() = GanchosGerar(); }
};

// The window shown without a modal loop, so that a test can press its buttons and then look at its
// state. The order of the members matters: j holds a reference to w, which must be built first.
struct Janela {
    TF_Gerar w;
    JanelaTeste j{w};
    Janela() {
        // A global, so a value left by an earlier test's run would otherwise decide whether this
        // window may close.
        PermiteFechar = false;
        w.show();
        // Moving the focus with setFocus and Tab works as for a user only in an active window, and
        // the tests depend on the month's field really being left.
        if (!QTest::qWaitForWindowActive(&w)) JanelaTeste::falha(QStringLiteral("Janela não ativada."));
    }
    // Types the month and leaves the field as the user does.
    void mes(const QString& texto) {
        // The cursor goes to the start of the mask without selecting anything, so the text fills
        // it from the first position. Tab then takes the focus away, and by that point a short
        // month such as "1/2018" reads "01/2018" and any message about the month has been shown.
        w.ME_Ref->setFocus();
        w.ME_Ref->home(false);
        QTest::keyClicks(w.ME_Ref, texto);
        QTest::keyClick(w.ME_Ref, Qt::Key_Tab);
    }
};

// The texts in the order of display, so that one comparison checks count, order and wording
// together.
QStringList itens(const QListWidget& l) {
    QStringList r;
    for (int i = 0; i < l.count(); ++i)
        r << l.item(i)->text();
    return r;
}

// What is left in the folder where a delivery is prepared. Tests expect it empty after a success,
// a cancellation and a failure alike. A folder that does not exist also gives an empty list.
QStringList arquivosEntrega() {
    return QDir(Pastas::DirEntrega()).entryList(QDir::Files);
}
} // namespace

// Each test builds the test environment first, then the scripted messages, the hooks and finally
// the window, so that they are taken down in the opposite order. The order matters because the
// window works through process-wide state: the folders of Pastas, ganchosGerar(), ListaDocumentos,
// QtdErros, PermiteFechar and CancelaGeracao. Runs start from the OK button, a key or MostraGerar,
// and are judged by the messages shown, the files left and the programs launched.
class TestJanelaGerar : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row. Tests change the generator and the
    // transmitter without putting them back, so both are set anew here.
    void init() {
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        Pastas::defineTransmissor(QString());
    }

    void referenciaDigitada_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("ano de dois digitos") << "12/18"
                                             << "12/2018";
        QTest::newRow("mes de um digito") << "1/2018"
                                          << "01/2018";
    }
    void referenciaDigitada() {
        QFETCH(QString, digitado);
        QFETCH(QString, esperado);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        // Today is fixed so that completing the typed month cannot depend on the day the test is
        // run.
        const RelogioFixo relogio(QDate(2019, 3, 1));
        amb.adicionaContribuinte(Inscricoes[0]);
        // The document is stored under the completed month, so the single line expected below
        // appears only if the typed text was completed before the search.
        amb.adicionaDocumento(Inscricoes[0], esperado);
        Janela g;
        g.mes(digitado);
        QCOMPARE(g.w.ME_Ref->textoMascara(), esperado);
        QCOMPARE(g.w.InscEst->count(), 1);
        // For "12/2018", mid(3) gives "2018" and left(2) gives "12", so the label must read
        // KOVA201812001.VOR.
        QCOMPARE(g.w.lb_Arquivo->text(),
                 QStringLiteral("KOVA") + esperado.mid(3) + esperado.left(2) + QStringLiteral("001.VOR"));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A line with the longest company name shows whole in the list.
    void linhaDaListaInteira() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        const QString razao = QStringLiteral("COMERCIO E INDUSTRIA DE PRODUTOS AGRICOLAS LTD");
        // Guards the test's own data: a name shortened by a later edit would make the width check
        // below pass without proving anything.
        QCOMPARE(razao.size(), 46);
        amb.adicionaContribuinte(Inscricoes[0], razao);
        amb.adicionaDocumento(Inscricoes[0], Ref, 1);
        Janela g;
        g.mes(QStringLiteral("07/2018"));
        QCOMPARE(g.w.InscEst->count(), 1);
        const QString linha = g.w.InscEst->item(0)->text();
        // The text must hold the whole name before it is measured; a line cut short would fit
        // easily.
        QVERIFY(linha.endsWith(razao));
        const int largura = g.w.InscEst->fontMetrics().horizontalAdvance(linha);
        // Four pixels are kept free: in a viewport 400 wide the line may measure at most 396.
        QVERIFY2(largura <= g.w.InscEst->viewport()->width() - 4,
                 qPrintable(QStringLiteral("%1 > %2").arg(largura).arg(g.w.InscEst->viewport()->width())));
    }

    // One taxpayer with both a SITDIA header and a DIASIMPL declaration for the month gives two
    // lines with the same text. What tells them apart is the kind stored in ListaDocumentos.
    void cabecalhoEDSDoMesmoContribuinte() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(Inscricoes[0], QStringLiteral("EMPRESA A"));
        amb.adicionaDocumento(Inscricoes[0], Ref, 1);
        amb.insere(QStringLiteral("DIASIMPL"),
                   mapa({{"NRINSCEST", Inscricoes[0]}, {"DTREF", QStringLiteral("201807")}}));
        amb.adicionaContribuinte(Inscricoes[1], QStringLiteral("EMPRESA B"));
        amb.adicionaDocumento(Inscricoes[1], Ref, 7); // a kind the list does not know
        Janela g;
        g.mes(QStringLiteral("07/2018"));
        // The unknown kind 7 gets blanks in place of a description, which keeps the registrations
        // in one column. Its document is listed all the same.
        QCOMPARE(itens(*g.w.InscEst),
                 (QStringList{QStringLiteral("KOVA - REGIME ESTIMATIVA  081.000.01-1 EMPRESA A"),
                              QStringLiteral("KOVA - REGIME ESTIMATIVA  081.000.01-1 EMPRESA A"),
                              QStringLiteral("                          081.000.02-2 EMPRESA B")}));
        // ListaDocumentos runs parallel to the list on screen: entry i describes item i. Sorting
        // or filtering one without the other would deliver the wrong document.
        QCOMPARE(ListaDocumentos.size(), 3);
        QCOMPARE(ListaDocumentos[0].Tipo, int(EntregaSitdia));
        QCOMPARE(ListaDocumentos[1].Tipo, int(EntregaDS));
        // The whole group: everything chosen, the list locked; item 0 keeps the choice.
        QCOMPARE(g.w.InscEst->selectedItems().size(), 3);
        QVERIFY(!g.w.InscEst->isEnabled());
        // Going over to a choice of single items unlocks the list but keeps everything selected,
        // so tests that want fewer documents must deselect the rest themselves.
        g.w.rb_Selecionadas->click();
        QVERIFY(g.w.InscEst->isEnabled());
        QCOMPARE(g.w.InscEst->selectedItems().size(), 3);
    }

    void mesSemDocumentos_data() {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("mensagem");
        // documentos() fills 06/2018 and 07/2018 alone, so both real months here have no
        // documents, and the side of 01/2019 they fall on decides the message. 13/2019 shows that
        // the month is checked before that cut-off is applied.
        QTest::newRow("desde 2019") << "02/2019"
                                    << "Contribuinte desobrigado a apresentar o KOVA a partir de 01/2019!";
        QTest::newRow("antes de 2019") << "05/2018" << QString::fromUtf8("Mês de Referência não encontrado!");
        // A month that does not exist is not found, whatever its year.
        QTest::newRow("mes 00") << "00/2018" << QString::fromUtf8("Mês de Referência não encontrado!");
        QTest::newRow("mes 13") << "13/2018" << QString::fromUtf8("Mês de Referência não encontrado!");
        QTest::newRow("mes 99") << "99/2018" << QString::fromUtf8("Mês de Referência não encontrado!");
        QTest::newRow("mes 13 depois") << "13/2019" << QString::fromUtf8("Mês de Referência não encontrado!");
    }
    void mesSemDocumentos() {
        QFETCH(QString, mes);
        QFETCH(QString, mensagem);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        documentos(amb);
        Janela g;
        // Typed by hand instead of through mes(), because the check has to fall between the last
        // key and Tab.
        g.w.ME_Ref->setFocus();
        QTest::keyClicks(g.w.ME_Ref, mes);
        QVERIFY(roteiro->exibidas().isEmpty()); // not while typing
        QTest::keyClick(g.w.ME_Ref, Qt::Key_Tab);
        QCOMPARE(roteiro->textos(), QStringList{mensagem});
        QCOMPARE(g.w.InscEst->count(), 0);
    }

    void nadaEscolhido() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        documentos(amb);
        Ganchos ganchos;
        Janela g;
        g.mes(Ref);
        // While the whole group is chosen the list is locked with every item selected, so the
        // other button has to be clicked before the selection can be emptied.
        g.w.rb_Selecionadas->click();
        g.w.InscEst->clearSelection();
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(roteiro->textos(), QStringList{QString::fromUtf8("Dados Incompletos para geração.")});
        QVERIFY(g.w.isVisible());
        QVERIFY(ganchos.validados.isEmpty());
    }

    // A month typed but not listed (the list emptied on the last key, the field never
    // left) and Enter: the whole group of an empty list is no document.
    void mesNaoListadoEEnter() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        Ganchos ganchos;
        Janela g;
        g.w.ME_Ref->setFocus();
        g.w.ME_Ref->home(false);
        // Four digits in the mask read 07/18, a year still unfinished. Enter does not move the
        // focus, so nothing completes the month before the run is asked for.
        QTest::keyClicks(g.w.ME_Ref, QStringLiteral("0718"));
        QCOMPARE(g.w.InscEst->count(), 0);
        QVERIFY(g.w.rb_Grupo->isChecked());
        QTest::keyClick(g.w.ME_Ref, Qt::Key_Return);
        QCOMPARE(roteiro->textos(), QStringList{QString::fromUtf8("Dados Incompletos para geração.")});
        QVERIFY(g.w.isVisible());
        QVERIFY(ganchos.validados.isEmpty());
        // The refusal must come before the receipt and the delivery file are written, not just
        // before the validations.
        QVERIFY(!QFile::exists(ArquivoRecibo()));
        QVERIFY(QDir(Pastas::DirVOR()).entryList(QDir::Files).isEmpty());
    }

    // The month's edit stays in place while the month is typed and listed, after
    // Enter (a run stopped by a document's errors) and after the next key, and it
    // shows its whole text: the file name's label, shown and hidden on every key,
    // moved it sideways.
    void mesNoLugarAposEnter() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        Ganchos ganchos;
        // One document with errors is enough to stop the run after the validations, which keeps
        // the window open for the next key.
        ganchos.comErros = QStringList{Inscricoes[0]};
        // Filled inside the hook and checked after it: the hook returns an int, and the QVERIFY
        // macros leave a function with a plain return, so they cannot be used there.
        QList<QPoint> lugares;
        QString texto;
        bool cabe = false;
        // Takes the place of the dialog's modal loop: it shows the window, plays the user, and
        // hands back the result that MostraGerar would get from the dialog.
        GanchoModalTeste gancho([&](QDialog& d) {
            auto& w = dynamic_cast<TF_Gerar&>(d);
            if (!JanelaTeste(w).mostra()) return int(QDialog::Rejected);
            // The position is taken relative to the window, so moving the window itself does not
            // count. Layout changes are posted as events, so they have to be delivered first, or
            // the old position would be read.
            const auto lugar = [&] {
                QApplication::sendPostedEvents();
                QApplication::processEvents();
                lugares << w.ME_Ref->mapTo(&w, QPoint(0, 0));
            };
            lugar();
            w.ME_Ref->setFocus();
            w.ME_Ref->home(false);
            // Digits alone, since the mask supplies the slash.
            for (const char tecla : {'0', '7', '2', '0', '1', '8'}) {
                QTest::keyClick(w.ME_Ref, tecla);
                lugar();
            }
            // Without the label on screen the test would prove nothing. Leaving here gives seven
            // positions instead of nine, so the count below fails.
            if (!w.lb_MsgNomeArquivo->isVisible()) return int(QDialog::Rejected);
            QTest::keyClick(w.ME_Ref, Qt::Key_Return);
            lugar();
            texto = w.ME_Ref->textoMascara();
            const QFontMetrics medidas(w.ME_Ref->font());
            // The text must fit with one more digit's width and four pixels to spare, so that the
            // field does not scroll and hide its first character.
            cabe = medidas.horizontalAdvance(w.ME_Ref->displayText()) +
                       medidas.horizontalAdvance(QLatin1Char('0')) <
                   w.ME_Ref->contentsRect().width() - 4;
            QTest::keyClick(w.ME_Ref, Qt::Key_Backspace);
            lugar();
            w.reject();
            return w.result();
        });
        MostraGerar(nullptr);
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("TF_Gerar")});
        // The errors of the first document do not cut the validations short: all four taxpayers
        // are validated, and then a single message names the one with errors. The producer goes
        // through no validation hook.
        QCOMPARE(ganchos.validados, Inscricoes);
        QCOMPARE(roteiro->textos().size(), 1);
        QCOMPARE(texto, Ref);
        QVERIFY(cabe);
        // One position at the start, six after the digits, one after Enter and one after
        // Backspace: 1 + 6 + 1 + 1 = 9.
        QCOMPARE(lugares.size(), 9);
        for (const QPoint& p : lugares)
            QCOMPARE(p, lugares.first());
    }

    // Keys typed in the month and a second OK from inside the run's steps: the run
    // ends on the documents and the month it started with, and no second run starts.
    void execucaoIgnoraOQueSeFazDurante() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        // Another month whose list would put another taxpayer first.
        amb.adicionaContribuinte(QStringLiteral("080.000.00-5"));
        amb.adicionaDocumento(QStringLiteral("080.000.00-5"), QStringLiteral("06/2018"));
        Ganchos ganchos;
        Janela g;
        g.mes(Ref);
        // Four taxpayers and the producer; 080.000.00-5 has a document in 06/2018 alone and must
        // not show here.
        QCOMPARE(g.w.InscEst->count(), 5);
        int passos = 0;
        // Called at every step of the run's progress. The post-increment lets the first call alone
        // interfere; the later ones are just counted, which also shows that the run went on
        // afterwards.
        ganchosGerar().aoAvancar = [&] {
            if (passos++ != 0) return;
            // The month's second digit overwritten: 06/2018.
            g.w.ME_Ref->setFocus();
            // In "07/2018" position 1 is the 7, so the key would turn the month into 06/2018 if
            // the field accepted it.
            g.w.ME_Ref->setCursorPosition(1);
            QTest::keyClick(g.w.ME_Ref, Qt::Key_6);
            // A second run is asked for in both ways a user has, the button and Enter.
            g.w.OKBtn->click();
            QTest::keyClick(&g.w, Qt::Key_Return);
        };
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QVERIFY(passos > 1);
        QCOMPARE(ganchos.validados, Inscricoes);
        QCOMPARE(g.w.ME_Ref->textoMascara(), Ref);
        QCOMPARE(QDir(Pastas::DirVOR()).entryList(QDir::Files),
                 QStringList{QStringLiteral("KOVA201807001.VOR")});
        QCOMPARE(roteiro->textos().size(), 1);
        QVERIFY(
            roteiro->textos()[0].startsWith(QString::fromUtf8("Geração do arquivo \"KOVA201807001.VOR\"")));
        QTemporaryDir saida;
        // The file is unpacked and its database read, because its name alone would not show which
        // month's rows were copied.
        QVERIFY(DescompactaArquivo(Pastas::DirVOR() + QStringLiteral("KOVA201807001.VOR"), saida.path()));
        {
            QSqlDatabase db = Banco::abre(saida.path(), QStringLiteral("entrega_teste"));
            QCOMPARE(
                valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA WHERE DTREF = '07/2018'")).toInt(),
                4);
            // Four rows in all and four of 07/2018 together mean that no row of another month came
            // along.
            QCOMPARE(valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA")).toInt(), 4);
            // removeDatabase needs every handle to the connection gone, so this one is emptied
            // inside the block, before the call below and before the temporary folder is deleted.
            db = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("entrega_teste"));
    }

    void pendenciasParamAntesDeQualquerArquivo() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        documentos(amb);
        Ganchos ganchos;
        ganchos.comErros = {Inscricoes[0], Inscricoes[2]};
        Janela g;
        g.mes(Ref);
        g.w.rb_Selecionadas->click();
        // Everything is still selected after leaving the group mode, so choosing the first three
        // really means taking off items 3 and 4.
        for (int i : {0, 1, 2})
            g.w.InscEst->item(i)->setSelected(true);
        g.w.InscEst->item(3)->setSelected(false);
        g.w.InscEst->item(4)->setSelected(false);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        const QString msg =
            QString::fromUtf8("Pendências foram encontradas no KOVA %1 do mês 07/2018: Não é possivel "
                              "gerar o arquivo enquanto existirem pendências.");
        // Each chosen document with errors gets its own message, in list order: the first does not
        // hide the third. The fourth taxpayer, not chosen, is not validated at all.
        QCOMPARE(roteiro->textos(), (QStringList{msg.arg(Inscricoes[0]), msg.arg(Inscricoes[2])}));
        QCOMPARE(ganchos.validados, (QStringList{Inscricoes[0], Inscricoes[1], Inscricoes[2]}));
        QVERIFY(g.w.isVisible());
        // The list and the choice survive a run stopped by errors, so the person can correct the
        // documents and press OK again without choosing anew.
        QCOMPARE(g.w.InscEst->count(), 5);
        QCOMPARE(g.w.InscEst->selectedItems().size(), 3);
        QVERIFY(g.w.OKBtn->isEnabled());
        QVERIFY(!g.w.Prog->isVisible());
        QVERIFY(!QFile::exists(ArquivoRecibo()));
        QVERIFY(QDir(Pastas::DirVOR()).entryList(QDir::Files).isEmpty());
        QVERIFY(arquivosEntrega().isEmpty());
        // Outside a run the close box is Cancelar, after errors too: nothing more is done.
        g.w.close();
        QVERIFY(!g.w.isVisible());
        QCOMPARE(g.w.result(), int(QDialog::Rejected));
        QCOMPARE(roteiro->textos().size(), 2);
        QVERIFY(arquivosEntrega().isEmpty());
    }

    // The close box outside a run closes the window as Cancelar does: before any
    // run (the close check alone would keep it open, saying nothing), with or
    // without a month listed.
    void caixaFecharForaDaExecucao_data() {
        QTest::addColumn<QString>("mes");
        QTest::newRow("sem mês") << QString();
        QTest::newRow("mês listado") << Ref;
    }
    void caixaFecharForaDaExecucao() {
        QFETCH(QString, mes);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        documentos(amb);
        Ganchos ganchos;
        Janela g;
        if (!mes.isEmpty()) {
            g.mes(mes);
            QCOMPARE(g.w.InscEst->count(), 5);
        }
        // Set to false so that finding it true afterwards can only come from the closing.
        CancelaGeracao = false;
        g.w.close();
        QVERIFY(!g.w.isVisible());
        QCOMPARE(g.w.result(), int(QDialog::Rejected));
        QVERIFY(CancelaGeracao);
        QVERIFY(ganchos.validados.isEmpty());
        QVERIFY(roteiro->exibidas().isEmpty());
        QVERIFY(arquivosEntrega().isEmpty());
    }

    // The whole path with the real validations: Ganchos is not used, and just the wait between
    // steps is removed.
    void entregaCompleta() {
        QTemporaryDir base;
        AmbienteTeste amb;
        // A work root with a blank in its path.
        Pastas::InicializaPastas(base.path() + QStringLiteral("/raiz com branco"), Pastas::DirTabelas());
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        const RelogioFixo relogio(QDate(2018, 8, 10));
        documentos(amb);
        insereGruposCFOP2004(amb.db());
        // An empty file is enough, since the window asks about transmitting when the program's
        // file exists, and the launcher installed above records the start.
        const QString stub = base.path() + QStringLiteral("/VOR.EXE");
        QFile f(stub);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Pastas::defineTransmissor(stub);
        roteiro->responde(Mensagens::Resposta::Sim);
        ganchosGerar().aguarda = [](quint16) {};
        // Resets the hooks even when a failing check leaves the test early; Ganchos does this in
        // the other tests that set them.
        struct Restaura {
            ~Restaura() { ganchosGerar() = GanchosGerar(); }
        } restaura;

        QStringList pendencias;
        // Accepts each dialog that the real validations open, which would otherwise wait for a
        // person.
        GanchoModalTeste modal([&](QDialog& d) {
            if (auto* p = qobject_cast<TF_Pend*>(&d)) pendencias << p->mm_Erro->toPlainText();
            return int(QDialog::Accepted);
        });
        Janela g;
        g.mes(Ref);
        g.w.rb_Selecionadas->click();
        g.w.InscEst->clearSelection();
        for (int i : {0, 1, 2, 4}) // three taxpayers and the producer; the fourth not chosen
            g.w.InscEst->item(i)->setSelected(true);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(roteiro->textos(),
                 QStringList{QString::fromUtf8("Geração do arquivo \"KOVA201807001.VOR\" realizada com "
                                               "sucesso!\rDeseja transmitir o arquivo "
                                               "agora?")});
        QVERIFY(!g.w.isVisible());
        const QString vor = Pastas::DirVOR() + QStringLiteral("KOVA201807001.VOR");
        QVERIFY(QFile::exists(vor));
        QCOMPARE(lancador->iniciados.size(), 1);
        QCOMPARE(lancador->iniciados[0].programa, stub);
        // The path holds a blank and must still arrive as one argument, whole and without added
        // quotes.
        QCOMPARE(lancador->iniciados[0].argumentos, QStringList{QDir::toNativeSeparators(vor)});
        QVERIFY(arquivosEntrega().isEmpty());

        // An independent program opens the delivery, so that packing is not checked with the
        // program's own unpacking. Where unzip is missing the rest is skipped, but the checks
        // above have already been made.
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), vor});
        if (!unzip.waitForStarted()) QSKIP("unzip não está instalado");
        unzip.waitForFinished();
        QCOMPARE(unzip.exitCode(), 0);
        QTemporaryDir saida;
        QProcess x;
        x.start(QStringLiteral("unzip"), {QStringLiteral("-q"), vor, QStringLiteral("-d"), saida.path()});
        x.waitForFinished();
        QCOMPARE(x.exitCode(), 0);
        QFile recibo(saida.path() + QStringLiteral("/RECIBO.RCB"));
        QVERIFY(recibo.open(QIODevice::ReadOnly));
        QFile reciboLocal(ArquivoRecibo());
        QVERIFY(reciboLocal.open(QIODevice::ReadOnly));
        // The receipt inside the delivery and the one kept locally must be the same byte for byte.
        QCOMPARE(recibo.readAll(), reciboLocal.readAll());
        {
            QSqlDatabase db = Banco::abre(saida.path(), QStringLiteral("entrega_teste"));
            auto conta = [&](const QString& sql) { return valorUnico(db, sql).toInt(); };
            // Three of the four taxpayers were chosen, so three headers, none of another month and
            // none of the fourth taxpayer; of the producer's three notes, the two of 07/2018.
            QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM SITDIA")), 3);
            QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM SITDIA WHERE DTREF <> '07/2018'")), 0);
            QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM SITDIA WHERE CDINSCEST = '081.000.04-4'")),
                     0);
            QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM PRODUTORRURAL")), 2);
            db = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("entrega_teste"));
    }

    void cancelarDuranteACopia_data() {
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<bool>("caixaFechar");
        QTest::newRow("nao") << false << false;
        QTest::newRow("sim") << true << false;
        // The close box during a run is Cancelar.
        QTest::newRow("caixa de fechar, sim") << true << true;
    }
    void cancelarDuranteACopia() {
        QFETCH(bool, confirma);
        QFETCH(bool, caixaFechar);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        Ganchos ganchos;
        Janela g;
        bool clicado = false;
        // Waits for the text of the copying stage, so that the cancellation falls after the
        // validations and in the middle of the run. clicado keeps later steps from cancelling
        // again.
        ganchosGerar().aoAvancar = [&] {
            if (clicado || g.w.l_Evento->text() != QStringLiteral("Preparando arquivos...")) return;
            clicado = true;
            if (caixaFechar)
                g.w.close();
            else
                g.w.CancelBtn->click();
        };
        roteiro->responde(confirma ? Mensagens::Resposta::Sim : Mensagens::Resposta::Nao);
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QVERIFY(clicado);
        // value(0) gives an empty text when no message was shown, so the comparison fails cleanly
        // where [0] would be out of range.
        QCOMPARE(roteiro->textos().value(0),
                 QString::fromUtf8("Deseja realmente cancelar a geração do arquivo?"));
        QVERIFY(!g.w.isVisible());
        QVERIFY(arquivosEntrega().isEmpty());
        const bool gerado = QFile::exists(Pastas::DirVOR() + QStringLiteral("KOVA201807001.VOR"));
        // Answering no lets the run finish and the file is made; answering yes leaves none. The
        // window closes either way, and the preparation folder ends up empty.
        QCOMPARE(gerado, !confirma);
        if (confirma)
            QCOMPARE(roteiro->textos(),
                     (QStringList{QString::fromUtf8("Deseja realmente cancelar a geração do arquivo?"),
                                  QString::fromUtf8("Geração do arquivo não está completa!")}));
    }

    void geradorQueFalha() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        Ganchos ganchos;
        // Has to follow the construction of Ganchos, which names the real generator and would undo
        // this.
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_FALHA));
        Janela g;
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        // A failing generator ends in one error message and a closed window, with no transmission
        // offered and no folder opened.
        QCOMPARE(roteiro->exibidas().size(), 1);
        QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Erro"));
        QVERIFY(!g.w.isVisible());
        QVERIFY(arquivosEntrega().isEmpty());
        QVERIFY(lancador->iniciados.isEmpty());
        QVERIFY(lancador->abertos.isEmpty());
    }

    void semProgramaDeTransmissao() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        documentos(amb);
        Ganchos ganchos;
        // A path is set, but nothing exists there. The run then succeeds without asking about
        // transmission, and opens the folder of the delivery file so it can be taken to another
        // computer.
        Pastas::defineTransmissor(Pastas::DirExe() + QStringLiteral("nao/existe/VOR.EXE"));
        Janela g;
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(
            roteiro->textos(),
            QStringList{QString::fromUtf8(
                "Geração do arquivo \"KOVA201807001.VOR\" realizada com sucesso, \rentretanto o VOR não pôde "
                "ser localizado neste computador, \rproceda a instalação do VOR ou transmita a partir de "
                "outro "
                "computador!")});
        QCOMPARE(lancador->abertos, QStringList{Pastas::DirVOR()});
        QVERIFY(lancador->iniciados.isEmpty());
        QVERIFY(!g.w.isVisible());
    }

    // With no program to open folders (no desktop opener), "Arquivos" and the folder
    // opened after a file is generated without the transmission program say so and
    // name the folder where the delivery files are.
    void pastaQueNaoAbre_data() {
        QTest::addColumn<bool>("gera");
        QTest::newRow("Arquivos") << false;
        QTest::newRow("após gerar") << true;
    }
    void pastaQueNaoAbre() {
        QFETCH(bool, gera);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        // The launcher goes on recording what it is asked to open or start, but reports failure.
        lancador->resultado = false;
        documentos(amb);
        Ganchos ganchos;
        Pastas::defineTransmissor(Pastas::DirExe() + QStringLiteral("nao/existe/VOR.EXE"));
        Janela g;
        if (gera) {
            g.mes(Ref);
            QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        } else {
            QVERIFY(g.j.clica(QStringLiteral("cb_Arquivos")));
        }
        QCOMPARE(lancador->abertos, QStringList{Pastas::DirVOR()});
        // "Arquivos" alone gives just the folder's error; after a run, the success message comes
        // first and the error second. The folder's path loses its final slash through cleanPath
        // before it is shown.
        QStringList esperadas;
        if (gera)
            esperadas << QString::fromUtf8(
                "Geração do arquivo \"KOVA201807001.VOR\" realizada com sucesso, \rentretanto o VOR não pôde "
                "ser localizado neste computador, \rproceda a instalação do VOR ou transmita a partir de "
                "outro computador!");
        // A folder is no file: the message names the folder that did not open.
        esperadas << QStringLiteral("Não foi possível abrir a pasta %1.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(Pastas::DirVOR())));
        QCOMPARE(roteiro->textos(), esperadas);
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
        QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Erro);
        // The failed opening changes nothing else: after a run the window closes and the file
        // stays, while "Arquivos" leaves the window open and makes no file.
        QCOMPARE(g.w.isVisible(), !gera);
        QCOMPARE(QFile::exists(Pastas::DirVOR() + QStringLiteral("KOVA201807001.VOR")), gera);
    }

    // The transmission program is there but does not start: the person is told so.
    void transmissorQueNaoInicia() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        lancador->resultado = false;
        documentos(amb);
        Ganchos ganchos;
        // The file exists, so the question about transmitting is asked and answered yes; the
        // failure comes from the launcher. The attempt is still recorded, which is why one start
        // is expected.
        const QString transmissor = Pastas::DirExe() + QStringLiteral("VOR.EXE");
        QFile f(transmissor);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Pastas::defineTransmissor(transmissor);
        roteiro->responde(Mensagens::Resposta::Sim);
        Janela g;
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(lancador->iniciados.size(), 1);
        QCOMPARE(roteiro->textos(),
                 (QStringList{QString::fromUtf8("Geração do arquivo \"KOVA201807001.VOR\" realizada com "
                                                "sucesso!\rDeseja transmitir o arquivo agora?"),
                              QStringLiteral("Não foi possível iniciar o VOR:\r\r") +
                                  QDir::toNativeSeparators(transmissor)}));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
        QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Erro);
    }

    // A DS declaration of 01/2002 or later is always an error of its own validation.
    void declaracaoDSParaAEntrega() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        amb.adicionaContribuinte(Inscricoes[0]);
        amb.insere(QStringLiteral("DIASIMPL"),
                   mapa({{"NRINSCEST", Inscricoes[0]}, {"DTREF", QStringLiteral("201807")}}));
        // No Ganchos here, so the real DS validation runs and opens its window of pending items,
        // which this hook accepts. Accepting it lets the run reach its own message about that
        // document.
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Accepted); });
        Janela g;
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Pend")});
        QCOMPARE(roteiro->textos(), QStringList{QString::fromUtf8(
                                        "Pendências foram encontradas no KOVA 081.000.01-1 do mês 07/2018: "
                                        "Não é possivel gerar o arquivo enquanto existirem pendências.")});
        QVERIFY(g.w.isVisible());
        QVERIFY(!QFile::exists(ArquivoRecibo()));
        QVERIFY(QDir(Pastas::DirVOR()).entryList(QDir::Files).isEmpty());
    }

    // A validation left without OK stops the run and closes the window; one that
    // fails shows its message, and its map module is freed all the same.
    void validacaoInterrompida_data() {
        QTest::addColumn<bool>("lanca");
        QTest::newRow("falso") << false;
        QTest::newRow("excecao") << true;
    }
    void validacaoInterrompida() {
        QFETCH(bool, lanca);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        documentos(amb);
        Ganchos ganchos;
        // QPointer becomes null when the object it watches is destroyed, so a null pointer after
        // the run shows that the module was freed. The count of calls rules out the other reason,
        // a hook that was not called.
        QPointer<TDMDia_MRESC> mapa;
        int chamadas = 0;
        // Replaces the hook set by Ganchos, whose destructor clears this one as well.
        ganchosGerar().validaDIA = [&](const QString&, const QString&, bool, TDMDia_MRESC& m) {
            mapa = &m;
            ++chamadas;
            if (lanca) throw ErroRegra(QStringLiteral("[PEN-ERR001]\rfalhou"));
            // With no errors counted, the false below is the only thing that can stop the run.
            QtdErros = 0;
            return false;
        };
        Janela g;
        g.mes(Ref);
        QVERIFY(g.j.clica(QStringLiteral("OKBtn")));
        QCOMPARE(chamadas, 1);
        QVERIFY(mapa.isNull());
        // A validation left by the person ends silently; an exception's text is shown unchanged.
        // In both cases the remaining documents are not validated.
        QCOMPARE(roteiro->textos(),
                 lanca ? QStringList{QStringLiteral("[PEN-ERR001]\rfalhou")} : QStringList{});
        QVERIFY(!g.w.isVisible());
        QVERIFY(!QFile::exists(ArquivoRecibo()));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated code has to be included below,
// after the definition.
QTEST_MAIN(TestJanelaGerar)
#include "test_janela_gerar.moc"
