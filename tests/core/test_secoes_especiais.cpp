/*
 * Drives the TF_TipoDoc dialog with real clicks and keys and compares its check boxes, its
 * questions and the database. A test stores flags in INFESP and rows in the section tables, then
 * calls mostra, which types the reference and runs the test's own steps while the dialog is up.
 * Questions are answered from a script that must be filled before the click that raises them.
 * Checks inside the step see what is written at once; checks after mostra see what is left once
 * the dialog is done.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "GanchoModalTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "UTipoDoc.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

namespace {

const QString INSC = QStringLiteral("081.234.56-7");
// The tests append this ending to the text of a deletion question. It starts with a carriage
// return, which is part of the compared text.
const QString CONTINUAR = QStringLiteral("\rDeseja Continuar?");

// Runs the set-up of INSC for the reference typed as digits; `passo` drives it.
int mostra(TF_TipoDoc& d, const QString& digitos, const std::function<void(TF_TipoDoc&)>& passo) {
    // The hook must be alive while Executa runs, since its function receives the dialog and hands
    // back the result. The cast is unchecked, so no other kind of dialog may reach this hook.
    GanchoModalTeste gancho([&](QDialog& dlg) {
        auto& t = static_cast<TF_TipoDoc&>(dlg);
        t.show();
        t.me_Ref->setFocus();
        // The field has an input mask, so typing has to begin at its first position; the digits
        // 032010 then fill it as 03/2010.
        t.me_Ref->setCursorPosition(0);
        QTest::keyClicks(t.me_Ref, digitos);
        // A failed check inside the step returns from the step alone. The dialog is still hidden
        // and its result still returned, and the test is recorded as failed.
        passo(t);
        const int r = t.result();
        t.hide();
        return r;
    });
    return d.Executa(INSC);
}

} // namespace

// The special-section switches of a document: loading, the rules that tie them
// together and the deletion of a section's rows when it is switched off.
class TestSecoesEspeciais : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> amb;

    // Stores the flags row of a reference, written as month, bar and year. A flag that is not
    // passed becomes "N", so a test names just the sections it wants switched on.
    void infesp(const QString& ref, const QVariantMap& flags) {
        QVariantMap v{{QStringLiteral("NRINSCEST"), INSC}, {QStringLiteral("DTREF"), ref}};
        for (const char* c : {"STMUDAMUNI", "STVLADICIO", "STGIICMS", "STMOVCACRU", "STESTOQUE", "STOPCREGAP",
                              "STCREDACUM", "STMRESC"})
            v.insert(QString::fromLatin1(c), flags.value(QString::fromLatin1(c), QStringLiteral("N")));
        amb->insere(QStringLiteral("INFESP"), v);
    }
    QString flag(const QString& ref, const QString& coluna) {
        // A column name cannot be bound as a value, so it is put into the SQL text; taxpayer and
        // reference are bound.
        return valorUnico(
                   amb->db(),
                   QStringLiteral("SELECT %1 FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?").arg(coluna),
                   {INSC, ref})
            .toString();
    }
    // Rows of every table of a section, for a reference "MM/AAAA".
    void linhasDaSecao(const QString& secao, const QString& ref) {
        // The coffee tables are keyed by year and month run together, the others by the reference
        // as typed: 03/2010 becomes 201003.
        const QString aaaamm = ref.mid(3) + ref.left(2);
        // The map is taken by value, so adding the two key columns does not touch the caller's
        // map.
        const auto doc = [&](const char* tabela, QVariantMap extra = {}) {
            extra.insert(QStringLiteral("NRINSCEST"), INSC);
            extra.insert(QStringLiteral("DTREF"), ref);
            amb->insere(QString::fromLatin1(tabela), extra);
        };
        if (secao == QLatin1String("DETMUDANCA")) doc("DETMUDANCA", {{QStringLiteral("CDCFOP_I"), 5101}});
        if (secao == QLatin1String("DETVLADICIONADO"))
            doc("DETVLADICIONADO", {{QStringLiteral("CDMUNICIP"), "00001"}});
        if (secao == QLatin1String("ESTOQUE")) doc("ESTOQUE");
        // This section spreads over four tables, one row in each, so its count is 4.
        if (secao == QLatin1String("DMCAS")) {
            doc("DMCAS");
            for (const char* t : {"DMCASTRN", "DMCASRCB", "DMCASUTL"})
                doc(t, {{QStringLiteral("NRORDEM"), 1}});
        }
        if (secao == QLatin1String("MOVCAFE")) {
            // The shared key of the three coffee tables. Each copy adds the columns of its own
            // table, which makes 3 rows for the section.
            const QVariantMap base{{QStringLiteral("NRINSCEST"), INSC}, {QStringLiteral("AAMMREF"), aaaamm}};
            amb->insere(QStringLiteral("DECCAFE"), base);
            QVariantMap mov = base;
            mov.insert(QStringLiteral("NRNOTA"), QStringLiteral("1"));
            mov.insert(QStringLiteral("DTNOTA"), QStringLiteral("2010-01-05"));
            mov.insert(QStringLiteral("NRINSCEST2"), QStringLiteral("1"));
            mov.insert(QStringLiteral("STMOVIMENT"), QStringLiteral("E"));
            mov.insert(QStringLiteral("SGLIGA"), QStringLiteral("OV"));
            mov.insert(QStringLiteral("TPCAFE"), QStringLiteral("A"));
            amb->insere(QStringLiteral("MOVCAFE"), mov);
            QVariantMap cert = base;
            cert.insert(QStringLiteral("NRSEQ"), 1);
            cert.insert(QStringLiteral("NRCERTIFIC"), QStringLiteral("1"));
            amb->insere(QStringLiteral("CERTIFIC"), cert);
        }
        if (secao == QLatin1String("MRESC")) {
            doc("MRESC");
            doc("MVMRESC",
                {{QStringLiteral("TPMOVIMENT"), QStringLiteral("E")}, {QStringLiteral("NRORDEM"), 1}});
            doc("ESTMRESC", {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                             {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")}});
        }
    }
    // Adds up the rows of the tables filled by linhasDaSecao for the section. A table added there
    // has to be added here too, or a deletion that misses it would go unnoticed.
    int contaSecao(const QString& secao, const QString& ref) {
        QStringList tabelas{secao};
        if (secao == QLatin1String("DMCAS"))
            tabelas << "DMCASTRN"
                    << "DMCASRCB"
                    << "DMCASUTL";
        if (secao == QLatin1String("MOVCAFE"))
            tabelas << "DECCAFE"
                    << "CERTIFIC";
        if (secao == QLatin1String("MRESC"))
            tabelas << "MVMRESC"
                    << "ESTMRESC";
        int n = 0;
        for (const QString& t : tabelas) {
            const bool porAnoMes = t == QLatin1String("MOVCAFE") || t == QLatin1String("DECCAFE") ||
                                   t == QLatin1String("CERTIFIC");
            // The filter is the month alone, without the taxpayer; that is enough because INSC is
            // the one taxpayer with section rows in these tests.
            n += porAnoMes ? amb->conta(t, QStringLiteral("AAMMREF = ?"), {ref.mid(3) + ref.left(2)})
                           : amb->conta(t, QStringLiteral("DTREF = ?"), {ref});
        }
        return n;
    }

private slots:
    void init() {
        amb = std::make_unique<AmbienteTeste>();
        // TPMRESC is "P" here so that the fuel map box can be used; naoDeclaranteSemMapa changes
        // it to "N" to see the box disabled.
        amb->adicionaContribuinte(INSC, QStringLiteral("EMPRESA TESTE LTDA"),
                                  {{QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")},
                                   {QStringLiteral("TPMRESC"), QStringLiteral("P")}});
        // The default month is March 2010, the month of most references typed below. Tests that
        // use a later month or another year fix the clock again.
        Relogio::fixa(QDateTime(QDate(2010, 3, 20), QTime(9, 0)));
    }
    void cleanup() {
        amb.reset();
        Relogio::restaura();
    }

    void desmarcaSecaoGravada_data() {
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<QString>("marcador"); // a box the user ticks first
        QTest::addColumn<QString>("colunaMarcador");
        QTest::addColumn<bool>("sim");
        // Five sections with two answers each make ten rows. The names of the boxes are looked up
        // as object names in the dialog, so they must match it exactly.
        const struct {
            const char* nome;
            const char* caixa;
            const char* coluna;
            const char* secao;
            const char* pergunta;
        } secoes[] = {
            {"mudança", "cb_MudancaMunicipio", "STMUDAMUNI", "DETMUDANCA",
             "Os valores informados para Mudança de Município serão excluídos. "},
            {"valor adicionado", "cb_ValorAdicionado", "STVLADICIO", "DETVLADICIONADO",
             "Os valores informados para Valor Adicionado por Município serão excluídos. "},
            {"estoque", "cb_Estoque", "STESTOQUE", "ESTOQUE",
             "Os valores informados para Estoque serão excluídos. "},
            {"créditos", "cb_CreditoAcumulado", "STCREDACUM", "DMCAS",
             "Os valores informados para os Créditos Acumulados serão excluídos. "},
            {"café", "cb_MovimentoCafeCru", "STMOVCACRU", "MOVCAFE",
             "Os valores informados para Movimento Café Crú serão excluídos. "},
        };
        for (const auto& s : secoes)
            for (bool sim : {true, false}) {
                // The box ticked first must not be the one under test, so the value-added section
                // uses the coffee box and the others use the value-added box.
                const bool va = QLatin1String(s.caixa) == QLatin1String("cb_ValorAdicionado");
                QTest::addRow("%s %s", s.nome, sim ? "sim" : "não")
                    << s.caixa << s.coluna << s.secao << QString::fromUtf8(s.pergunta)
                    << (va ? "cb_MovimentoCafeCru" : "cb_ValorAdicionado")
                    << (va ? "STMOVCACRU" : "STVLADICIO") << sim;
            }
    }
    void desmarcaSecaoGravada() {
        QFETCH(QString, caixa);
        QFETCH(QString, coluna);
        QFETCH(QString, secao);
        QFETCH(QString, pergunta);
        QFETCH(QString, marcador);
        QFETCH(QString, colunaMarcador);
        QFETCH(bool, sim);
        RoteiroInstalado roteiro;
        // Just the flag of the section under test is stored as "S"; the flag of the box ticked
        // first starts as "N", so finding "S" there later proves a write.
        infesp(QStringLiteral("03/2010"), {{coluna, QStringLiteral("S")}});
        linhasDaSecao(secao, QStringLiteral("03/2010"));
        // The same rows in the month before, to see that the deletion stays within its reference.
        linhasDaSecao(secao, QStringLiteral("02/2010"));
        const int linhas = contaSecao(secao, QStringLiteral("03/2010"));
        // Without rows at the start, the count of 0 after a "yes" would prove nothing.
        QVERIFY(linhas > 0);
        TF_TipoDoc d;
        const int r = mostra(d, QStringLiteral("032010"), [&](TF_TipoDoc& t) {
            auto* box = t.findChild<QCheckBox*>(caixa);
            QVERIFY(box->isChecked() && box->isEnabled());
            t.findChild<QCheckBox*>(marcador)->click();
            // Ticking a section asks nothing; the question belongs to switching a stored one off.
            QCOMPARE(roteiro->textos(), QStringList());
            // The answer has to be queued first, because the question comes up and is answered
            // while click is still running.
            roteiro->responde(sim ? Mensagens::Resposta::Sim : Mensagens::Resposta::Nao);
            box->click();
            QCOMPARE(roteiro->textos().last(), pergunta + CONTINUAR);
            QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
            QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Pergunta);
            // A "no" leaves the box ticked, so screen and database still agree.
            QCOMPARE(box->isChecked(), !sim);
            // Done at once, whatever the dialog does afterwards.
            QCOMPARE(contaSecao(secao, QStringLiteral("03/2010")), sim ? 0 : linhas);
            QCOMPARE(flag(QStringLiteral("03/2010"), coluna),
                     sim ? QStringLiteral("N") : QStringLiteral("S"));
            // The box ticked earlier is stored with either answer. The fuel map differs: there a
            // "no" leaves the other flag as it was.
            QCOMPARE(flag(QStringLiteral("03/2010"), colunaMarcador), QStringLiteral("S"));
            t.BtnCancelar->click();
        });
        // Cancelling does not bring the rows back: the deletion was final when the question was
        // answered, and the flag read below is the same as before the cancel.
        QCOMPARE(r, int(QDialog::Rejected));
        QVERIFY(contaSecao(secao, QStringLiteral("02/2010")) > 0);
        QCOMPARE(flag(QStringLiteral("03/2010"), coluna), sim ? QStringLiteral("N") : QStringLiteral("S"));
    }

    void semLinhaGravadaNaoPergunta() {
        RoteiroInstalado roteiro;
        // The stock has a row, but INFESP has none for the reference. With no stored flags the
        // boxes can be switched freely: no question, no deletion and no new INFESP row.
        linhasDaSecao(QStringLiteral("ESTOQUE"), QStringLiteral("03/2010"));
        TF_TipoDoc d;
        mostra(d, QStringLiteral("032010"), [&](TF_TipoDoc& t) {
            t.cb_Estoque->click();
            t.cb_ValorAdicionado->click();
            t.cb_Estoque->click();
            t.cb_ValorAdicionado->click();
            QVERIFY(!t.cb_Estoque->isChecked());
        });
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb->conta(QStringLiteral("ESTOQUE")), 1);
        QCOMPARE(amb->conta(QStringLiteral("INFESP")), 0);
    }

    void mudancaDeMunicipioLevaEstoque_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QStringList>("perguntas");
        QTest::addColumn<bool>("estoque");
        // In March, switching off the change of municipality takes the stock with it, and the
        // stock question comes first. In April the stock is left alone and a single question
        // appears.
        QTest::newRow("março")
            << "032010"
            << QStringList{"Os valores informados para Estoque serão excluídos. " + CONTINUAR,
                           "Os valores informados para Mudança de Município serão excluídos. " + CONTINUAR}
            << false;
        QTest::newRow("abril")
            << "042010"
            << QStringList{"Os valores informados para Mudança de Município serão excluídos. " + CONTINUAR}
            << true;
    }
    void mudancaDeMunicipioLevaEstoque() {
        QFETCH(QString, digitos);
        QFETCH(QStringList, perguntas);
        QFETCH(bool, estoque);
        // With the March clock of init the April reference would lie in the future, so the day
        // moves to 20/04/2010.
        Relogio::fixa(QDateTime(QDate(2010, 4, 20), QTime(9, 0)));
        RoteiroInstalado roteiro;
        // Turns 042010 into 04/2010, the form used as key in INFESP and ESTOQUE.
        const QString ref = digitos.left(2) + "/" + digitos.mid(2);
        infesp(ref, {{QStringLiteral("STMUDAMUNI"), QStringLiteral("S")},
                     {QStringLiteral("STESTOQUE"), QStringLiteral("S")}});
        linhasDaSecao(QStringLiteral("ESTOQUE"), ref);
        TF_TipoDoc d;
        mostra(d, digitos, [&](TF_TipoDoc& t) {
            QVERIFY(t.cb_Estoque->isChecked());
            // One answer is queued for each expected question: two for March, one for April.
            for (int i = 0; i < perguntas.size(); ++i)
                roteiro->responde(Mensagens::Resposta::Sim);
            t.cb_MudancaMunicipio->click();
            QCOMPARE(roteiro->textos(), perguntas);
            QCOMPARE(t.cb_Estoque->isChecked(), estoque);
            // Ticking it again ticks the stock too.
            t.cb_MudancaMunicipio->click();
            QVERIFY(t.cb_Estoque->isChecked());
        });
        QCOMPARE(amb->conta(QStringLiteral("ESTOQUE")), estoque ? 1 : 0);
        // The boxes were ticked again at the end of the step, but the stored flags still show the
        // switching off: without an OK the new ticks are not written. For April the stock flag was
        // never cleared.
        QCOMPARE(flag(ref, QStringLiteral("STESTOQUE")), estoque ? QStringLiteral("S") : QStringLiteral("N"));
        QCOMPARE(flag(ref, QStringLiteral("STMUDAMUNI")), QStringLiteral("N"));
    }

    void creditoAcumulado_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("anterior"); // reference with the section switched on; empty: none
        QTest::addColumn<int>("resposta");     // -1: no question expected
        QTest::addColumn<bool>("marcada");
        // When the month before already has the section, the box is ticked without a question.
        QTest::newRow("mês anterior com a seção") << "032010"
                                                  << "02/2010" << -1 << true;
        // The month before January 2010 is December 2009, so the lookup has to cross the year.
        QTest::newRow("janeiro olha dezembro") << "012010"
                                               << "12/2009" << -1 << true;
        QTest::newRow("sem a seção, não") << "032010"
                                          << "" << int(Mensagens::Resposta::Nao) << false;
        QTest::newRow("sem a seção, sim") << "032010"
                                          << "" << int(Mensagens::Resposta::Sim) << true;
        // January is two months before March; just the month directly before spares the user the
        // question.
        QTest::newRow("outro mês não conta") << "032010"
                                             << "01/2010" << int(Mensagens::Resposta::Nao) << false;
    }
    void creditoAcumulado() {
        QFETCH(QString, digitos);
        QFETCH(QString, anterior);
        QFETCH(int, resposta);
        QFETCH(bool, marcada);
        RoteiroInstalado roteiro;
        if (!anterior.isEmpty()) infesp(anterior, {{QStringLiteral("STCREDACUM"), QStringLiteral("S")}});
        TF_TipoDoc d;
        mostra(d, digitos, [&](TF_TipoDoc& t) {
            // The answer travels as an int so that -1 can stand for no question. This works while
            // no answer has a negative value.
            if (resposta >= 0) roteiro->responde(Mensagens::Resposta(resposta));
            t.cb_CreditoAcumulado->click();
            QCOMPARE(t.cb_CreditoAcumulado->isChecked(), marcada);
        });
        if (resposta < 0) {
            QCOMPARE(roteiro->textos(), QStringList());
        } else {
            QCOMPARE(
                roteiro->textos(),
                QStringList{"Somente preenche esta planilha a empresa que faz operações de exportação e/ou "
                            "saídas\rcom fins específicos de exportação ou recebeu créditos acumulados de "
                            "empresa exportadora.\rDeseja Continuar?"});
            QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
        }
        // The tick made in the dialog is not stored without an OK, so the one flag found, if there
        // is one, is that of the earlier month.
        QCOMPARE(amb->conta(QStringLiteral("INFESP"), QStringLiteral("STCREDACUM = 'S'")),
                 anterior.isEmpty() ? 0 : 1);
    }

    void regimeEstimativaDesligaSemPerguntar() {
        Relogio::fixa(QDateTime(QDate(2007, 5, 20), QTime(9, 0)));
        RoteiroInstalado roteiro;
        amb->insere(QStringLiteral("UFIR"),
                    {{QStringLiteral("AAMMREF"), "200705"}, {QStringLiteral("VLUFIR"), 1.5}});
        infesp(QStringLiteral("05/2007"), {{QStringLiteral("STMOVCACRU"), QStringLiteral("S")},
                                           {QStringLiteral("STCREDACUM"), QStringLiteral("S")},
                                           {QStringLiteral("STMRESC"), QStringLiteral("S")}});
        linhasDaSecao(QStringLiteral("MOVCAFE"), QStringLiteral("05/2007"));
        linhasDaSecao(QStringLiteral("DMCAS"), QStringLiteral("05/2007"));
        TF_TipoDoc d;
        const int r = mostra(d, QStringLiteral("052007"), [&](TF_TipoDoc& t) {
            QVERIFY(t.cb_MovimentoCafeCru->isChecked() && t.cb_CreditoAcumulado->isChecked());
            QVERIFY(t.cb_MRCombustivel->isChecked());
            // Choosing this regime clears and disables the coffee and credit boxes without asking.
            // The fuel map box is disabled as well but keeps its tick.
            t.rb_RegEstimativa->click();
            QVERIFY(!t.cb_MovimentoCafeCru->isChecked() && !t.cb_MovimentoCafeCru->isEnabled());
            QVERIFY(!t.cb_CreditoAcumulado->isChecked() && !t.cb_CreditoAcumulado->isEnabled());
            QVERIFY(t.cb_MRCombustivel->isChecked() && !t.cb_MRCombustivel->isEnabled());
            // Going back makes the three boxes usable again. The regime is then chosen once more,
            // so the result below does not depend on the first pass alone.
            t.rb_RegNormalApuracao->click();
            QVERIFY(t.cb_MovimentoCafeCru->isEnabled() && t.cb_CreditoAcumulado->isEnabled());
            QVERIFY(t.cb_MRCombustivel->isEnabled());
            t.rb_RegEstimativa->click();
            t.rb_OriginalPrazo->click();
            t.BtnOk->click();
        });
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(d.TipoDocumento, 1);
        // The fuel map is the one section still ticked, and a disabled box counts in the result
        // like any other.
        QCOMPARE(d.SecoesEspeciais, QStringLiteral("H"));
        QCOMPARE(flag(QStringLiteral("05/2007"), QStringLiteral("STMOVCACRU")), QStringLiteral("N"));
        QCOMPARE(flag(QStringLiteral("05/2007"), QStringLiteral("STCREDACUM")), QStringLiteral("N"));
        // OK stores the two cleared flags as "N" but leaves the rows: 3 for coffee and 4 for
        // credits. Rows are deleted when the user unticks a box and agrees, not when the regime
        // clears it.
        QCOMPARE(contaSecao(QStringLiteral("MOVCAFE"), QStringLiteral("05/2007")), 3);
        QCOMPARE(contaSecao(QStringLiteral("DMCAS"), QStringLiteral("05/2007")), 4);
    }

    void mapaResumoCombustivel_data() {
        QTest::addColumn<bool>("sim");
        QTest::newRow("sim") << true;
        QTest::newRow("não") << false;
    }
    void mapaResumoCombustivel() {
        QFETCH(bool, sim);
        RoteiroInstalado roteiro;
        infesp(QStringLiteral("03/2010"), {{QStringLiteral("STMRESC"), QStringLiteral("S")}});
        linhasDaSecao(QStringLiteral("MRESC"), QStringLiteral("03/2010"));
        linhasDaSecao(QStringLiteral("MRESC"), QStringLiteral("02/2010"));
        // This row names the taxpayer but no month. It must outlast the deletion of the March map,
        // which takes just the three tables keyed by the reference.
        amb->insere(QStringLiteral("LIMMRESC"), {{QStringLiteral("NRINSCEST"), INSC},
                                                 {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                                                 {QStringLiteral("NRLIMINAR"), QStringLiteral("1")}});
        TF_TipoDoc d;
        mostra(d, QStringLiteral("032010"), [&](TF_TipoDoc& t) {
            QVERIFY(t.cb_MRCombustivel->isChecked() && t.cb_MRCombustivel->isEnabled());
            // Ticked before the question so that the stored flag shows afterwards whether the
            // answer wrote anything.
            t.cb_ValorAdicionado->click();
            roteiro->responde(sim ? Mensagens::Resposta::Sim : Mensagens::Resposta::Nao);
            t.cb_MRCombustivel->click();
            QCOMPARE(roteiro->textos(),
                     QStringList{"Os valores informados para o Mapa Resumo Combustível serão excluídos. " +
                                 CONTINUAR});
            QCOMPARE(t.cb_MRCombustivel->isChecked(), !sim);
            // Once the map is gone, switching it on and off again asks nothing.
            if (sim) {
                // The box may be ticked again, but the stored flag is "N" now, so unticking it is
                // no longer a deletion. The count of questions stays at 1.
                t.cb_MRCombustivel->click();
                t.cb_MRCombustivel->click();
                QCOMPARE(roteiro->textos().size(), 1);
            }
        });
        // Three rows, one for each table of the map, stay after a "no"; with a "yes" all three go
        // together.
        QCOMPARE(contaSecao(QStringLiteral("MRESC"), QStringLiteral("03/2010")), sim ? 0 : 3);
        QCOMPARE(contaSecao(QStringLiteral("MRESC"), QStringLiteral("02/2010")), 3);
        QCOMPARE(amb->conta(QStringLiteral("LIMMRESC")), 1);
        QCOMPARE(flag(QStringLiteral("03/2010"), QStringLiteral("STMRESC")),
                 sim ? QStringLiteral("N") : QStringLiteral("S"));
        // "No" writes nothing: the value-added tick is not stored.
        QCOMPARE(flag(QStringLiteral("03/2010"), QStringLiteral("STVLADICIO")),
                 sim ? QStringLiteral("S") : QStringLiteral("N"));
    }

    void naoDeclaranteSemMapa() {
        RoteiroInstalado roteiro;
        // Changes the taxpayer set up by init; this has to happen before the dialog opens and
        // reads it.
        executa(amb->db(), QStringLiteral("UPDATE SITCONTR SET TPMRESC = 'N'"));
        TF_TipoDoc d;
        mostra(d, QStringLiteral("032010"), [&](TF_TipoDoc& t) {
            // The estimate regime disables the map box too, so the test first makes sure that the
            // normal one is chosen; what disables the box here is the taxpayer's own setting.
            QVERIFY(t.rb_RegNormalApuracao->isChecked());
            QVERIFY(!t.cb_MRCombustivel->isEnabled());
        });
    }

    // The deletion and the flag write are one unit: a failing write keeps the rows.
    void exclusaoEFlagJuntas() {
        RoteiroInstalado roteiro;
        infesp(QStringLiteral("03/2010"), {{QStringLiteral("STESTOQUE"), QStringLiteral("S")}});
        linhasDaSecao(QStringLiteral("ESTOQUE"), QStringLiteral("03/2010"));
        // The trigger makes the flag update fail. In SQLite, RAISE(ABORT) undoes the failing
        // statement but leaves an open transaction with its earlier changes, so the stock rows
        // come back only if the dialog rolls back the whole unit.
        executa(amb->db(), QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON INFESP "
                                          "BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END"));
        TF_TipoDoc d;
        mostra(d, QStringLiteral("032010"), [&](TF_TipoDoc& t) {
            roteiro->responde(Mensagens::Resposta::Sim);
            t.cb_Estoque->click();
            // The failure must reach the user with the text of the database, and the box must be
            // ticked again because the section still exists.
            QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
            QVERIFY(roteiro->textos().last().contains(QStringLiteral("gravação recusada")));
            QVERIFY(t.cb_Estoque->isChecked());
        });
        // Rows and flag are both as before: no stock row without its flag and no flag without its
        // row.
        QCOMPARE(amb->conta(QStringLiteral("ESTOQUE")), 1);
        QCOMPARE(flag(QStringLiteral("03/2010"), QStringLiteral("STESTOQUE")), QStringLiteral("S"));
    }
};

// The dialog is made of widgets, which need a QApplication, so this main is not the one without a
// GUI.
QTEST_MAIN(TestSecoesEspeciais)
#include "test_secoes_especiais.moc"
