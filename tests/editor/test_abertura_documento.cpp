// Opening a document in the editor: the reference and its VRTE, the late-filing fine
// after the date confirmation, the lines of the era, an estimate document's clean-up,
// the detail nodes, the header pages with their payment slots and bonus box.
#include "AbreTrava.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "IncCombo.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "Relogio.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UData.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
// The key shared by documento(), the seeded rows and gravado(). A row seeded under another
// registration would not be the document that the editor is asked to open.
const QString Insc = QStringLiteral("081.234.56-7");

// Builds a successful answer of the open dialog. In the cases below, tipo 0 is Regime Normal and 1
// an estimate; forma 0 is an original on time, 1 a rectifying document, 2 a late original and 3 a
// late rectifying one. The reference goes in as typed, so a test can hand over an unnormalized or
// invalid one.
ResultadoAbrirDocumento documento(const QString& referencia, int tipo = 0, int forma = 0, int atividade = 0,
                                  const QString& secoes = QString()) {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    r.Referencia = referencia;
    r.TipoDocumento = tipo;
    r.FormaApresentacao = forma;
    r.Atividade = atividade;
    r.SecoesEspeciais = secoes;
    return r;
}

// Reads the first column of the first row. No row gives an invalid QVariant and a NULL column a
// null one; isNull() is true for both, so a check for an emptied column should also know that the
// row exists.
QVariant valor(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q = executa(Banco::principal(), sql, v);
    return q.next() ? q.value(0) : QVariant();
}

// The UFIR table is keyed by year and month without a slash, so the document reference 03/2006
// needs its row under 200603.
void vrte(AmbienteTeste& amb, const QString& aaaamm, double v) {
    amb.insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), aaaamm}, {QStringLiteral("VLUFIR"), v}});
}

// A test's surroundings: the database, the scripted messages, the main window's
// share of the document hooks (recorded) and a main window for the editor.
struct Cena {
    // Members are destroyed in reverse order: the main window that hosts the editor goes first and
    // the database environment last.
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    // What the opening reported through the mostraReferencia hook: the reference and the text for
    // the form of presentation.
    QString referencia, forma;
    QMainWindow mw;
    Cena() {
        // The hook captures this, so a Cena has to stay where it was built while its hooks are in
        // place; copying or moving it would leave them writing to the old object.
        guardados->mostraReferencia = [this](const QString& r, const QString& f) {
            referencia = r;
            forma = f;
        };
        guardados->habilitaItensDocumento = [] {};
        // A global, set again for each Cena so that a test does not inherit the activity of the
        // one before. A test that needs another value must assign it after building its Cena.
        AtividadePrincipal = QStringLiteral("C");
    }
    ~Cena() {
        // A failed QVERIFY or QCOMPARE returns from the test at once, so the document may still be
        // open here. It is closed in the destructor body, while the window and the database still
        // exist; after a refused opening both pointers are null and there is nothing to close.
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // The kind of opening travels apart from d.TipoDocumento. The estimate tests pass 1 in both;
    // the test of the refused change of kind passes 1 in the document and leaves this at 0.
    bool abre(const ResultadoAbrirDocumento& d, int tipoAbertura = 0) {
        return AbreDocumentoNoEditor(&mw, d, tipoAbertura);
    }
    // The value in the editor's dataset, which may not be stored yet; gravado() reads the table
    // instead. It needs an open document, as F_Dia is dereferenced without a check.
    Field& campo(const char* nome) { return F_Dia->T_DIA->field(QString::fromLatin1(nome)); }
    // The column name is placed in the text because SQL cannot bind an identifier. The row is
    // found by registration alone, which is enough while a test keeps a single document in SITDIA.
    QVariant gravado(const char* coluna) {
        return valor(QStringLiteral("SELECT %1 FROM SITDIA WHERE CDINSCEST = ?").arg(QLatin1String(coluna)),
                     {Insc});
    }
    // Brings the page to the front before looking the control up, so a call also changes the page
    // the editor shows. The result is null when no child has both that name and that type.
    template <class T> T* controle(int pagina, const char* nome) {
        F_Dia->MostraPaginaNavegacao(pagina);
        return F_Dia->findChild<T*>(QString::fromLatin1(nome));
    }
};

// The date window answered: OK on the date given (null: as it comes), or Cancel.
GanchoModalTeste confirmaData(const QDate& data, bool ok = true) {
    return GanchoModalTeste([data, ok](QDialog& d) {
        auto* janela = qobject_cast<TF_Data*>(&d);
        // A dialog other than the date window is rejected, so an unexpected one cannot pass for a
        // confirmation.
        if (!janela) return int(QDialog::Rejected);
        if (!ok) return int(QDialog::Rejected);
        if (data.isValid()) janela->dtp_datahoje->setDate(data);
        // The button is clicked rather than the dialog accepted directly, so the window's own
        // handler runs and result() tells what that handler decided.
        janela->btn_ok->click();
        return janela->result();
    });
}
} // namespace

// Each test builds its own Cena and seeds the tables before opening. Where a slot has a twin
// ending in _data, Qt Test runs it once per row of that twin, with a fresh Cena each time.
class TestAberturaDocumento : public QObject {
    Q_OBJECT

private slots:
    // Two short spellings of one month: 3/2006 lacks a digit in the month and 03/06 the century.
    // Both must end as 03/2006.
    void referenciaNormalizada_data() {
        QTest::addColumn<QString>("digitada");
        QTest::newRow("mês de um dígito") << QStringLiteral("3/2006");
        QTest::newRow("ano de dois dígitos") << QStringLiteral("03/06");
    }
    void referenciaNormalizada() {
        QFETCH(QString, digitada);
        Cena c;
        const RelogioFixo relogio(QDate(2006, 4, 2));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("03/2006"), 1.5);
        QVERIFY(c.abre(documento(digitada)));
        // The reference is held by the window and by the data module and is also handed to the
        // main window. All three must have the normalized text, or the parts of the program would
        // look for different documents.
        QCOMPARE(F_Dia->Referencia, QStringLiteral("03/2006"));
        QCOMPARE(DMDia->DTREF, QStringLiteral("03/2006"));
        QCOMPARE(c.referencia, QStringLiteral("03/2006"));
        // Closing comes before the count, so the row checked is what remains stored after the
        // whole cycle: one header under the normalized reference.
        FechaDocumento();
        QCOMPARE(c.amb.conta(QStringLiteral("SITDIA"), QStringLiteral("DTREF = '03/2006'")), 1);
    }

    void aberturaRecusada_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QVariant>("vrteRef"); // invalid: no UFIR row
        QTest::addColumn<bool>("comGrupos");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("titulo");
        const QString semVrte = QStringLiteral(
            "VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no menu e informe o valor.");
        // The VRTE seeded is that of 200603 and the lines exist too, so month 13 has to be refused
        // for the reference itself. The single message expected shows that the opening stops there
        // and does not go on to complain of a missing VRTE.
        QTest::newRow("mês 13") << QStringLiteral("13/2006") << QVariant(1.5) << true
                                << QStringLiteral("Referência Inválida") << QStringLiteral("Erro!");
        QTest::newRow("sem VRTE") << QStringLiteral("03/2006") << QVariant() << true << semVrte
                                  << QStringLiteral("Erro");
        // A registered VRTE of 0 is refused with the same words as a missing one: a row in the
        // table is not enough, its value has to be usable.
        QTest::newRow("VRTE zero") << QStringLiteral("03/2006") << QVariant(0.0) << true << semVrte
                                   << QStringLiteral("Erro");
        // Here the reference and the VRTE pass and the refusal comes from the missing line groups.
        // The empty title means that the title is not compared in this case.
        QTest::newRow("sem grupos de linhas")
            << QStringLiteral("03/2006") << QVariant(1.5) << false
            << QStringLiteral("Não há linhas do resumo de operações definidas "
                              "(DEFSCFOP) para a referência 03/2006. As linhas do "
                              "documento foram mantidas.")
            << QString();
    }
    void aberturaRecusada() {
        QFETCH(QString, referencia);
        QFETCH(QVariant, vrteRef);
        QFETCH(bool, comGrupos);
        QFETCH(QString, texto);
        QFETCH(QString, titulo);
        Cena c;
        if (vrteRef.isValid()) vrte(c.amb, QStringLiteral("200603"), vrteRef.toDouble());
        if (comGrupos) insereGruposCFOP2004(c.amb.db());
        QVERIFY(!c.abre(documento(referencia)));
        // The whole list is compared, so a second message after the refusal would fail the test as
        // well.
        QCOMPARE(c.roteiro->textos(), QStringList{texto});
        if (!titulo.isEmpty()) QCOMPARE(c.roteiro->exibidas().first().titulo, titulo);
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        // A refused opening must also take the editor out of the main window, not merely clear the
        // two global pointers.
        QVERIFY(!c.mw.centralWidget());
        // Refused before its header was made, a new document leaves none behind.
        if (!comGrupos) return;
        QCOMPARE(c.amb.conta(QStringLiteral("SITDIA")), 0);
        // The refusal must leave this global flag on, since it outlives the document that was
        // refused.
        QVERIFY(GravaAoFechar);
    }

    // The fine of a late original is 20 times the VRTE of the payment month: 20 x 3.2268 = 64.536,
    // rounded to 64.54. The VRTE of the reference month, 2.0 here, would give 40.00, so the two
    // months have different values on purpose.
    void multaDoOriginalFora() {
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2017"));
        vrte(c.amb, QStringLiteral("201708"), 3.2268);
        // A null date confirms the window as it comes, with the fixed date of 15 August 2017.
        auto modal = confirmaData(QDate());
        QVERIFY(c.abre(documento(QStringLiteral("06/2017"), 0, 2)));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Data")});
        QCOMPARE(c.campo("CDVENC47").asString(), QStringLiteral("8010"));
        QCOMPARE(c.campo("DTVENC47").asDate(), QDate(2017, 8, 15));
        QCOMPARE(c.campo("VLVENC47").asFloat(), 64.54);
        QCOMPARE(c.campo("DSOUTROS23").asString(), QStringLiteral("Multa KOVA fora do prazo"));
        QCOMPARE(c.campo("VLOUTROS23").asFloat(), 64.54);
        // The panel keeps showing the VRTE of the reference month, although the fine was worked
        // out with that of the payment month.
        QCOMPARE(F_Dia->p_UFIR->text(), QStringLiteral("VRTE:  2,0000"));
        QCOMPARE(c.forma, QStringLiteral("ORIG. FORA DO PRAZO"));
        QVERIFY(c.roteiro->exibidas().isEmpty());
        // The five fine controls are locked, out of the tab order.
        for (const char* nome : {"DBL_CDVenc47", "DBE_DTVenc47", "DBE_VLVenc47"}) {
            QWidget* w = c.controle<QWidget>(TF_Dia::pgQuadroDeE, nome);
            QVERIFY2(w && travado(w), nome);
            // Click focus leaves the control out of the tab order but still lets the user click
            // into it, for example to copy the value.
            QCOMPARE(w->focusPolicy(), Qt::ClickFocus);
        }
        for (const char* nome : {"DBE_DSOutros23", "DBE_VLOutros23"}) {
            auto* w = c.controle<QLineEdit>(TF_Dia::pgQuadroB, nome);
            QVERIFY2(w && w->isReadOnly(), nome);
        }
        QCOMPARE(c.controle<QLineEdit>(TF_Dia::pgQuadroB, "DBE_VLOutros23")->text(), QStringLiteral("64,54"));
        FechaDocumento();
        QCOMPARE(c.gravado("VLVENC47").toDouble(), 64.54);

        // Opened again on time, the fine goes.
        QVERIFY(c.abre(documento(QStringLiteral("06/2017"), 0, 0)));
        for (const char* campo : {"CDVENC47", "DTVENC47", "VLVENC47", "DSOUTROS23", "VLOUTROS23"})
            QVERIFY2(c.campo(campo).isNull(), campo);
        QVERIFY(!travado(c.controle<QWidget>(TF_Dia::pgQuadroDeE, "DBE_VLVenc47")));
    }

    // The fine takes over a payment slot and a line that the user may have filled in. Just the
    // slot code is seeded here, and that is enough for the warning, which names both places; the
    // user's 1341 then gives way to 8010.
    void multaSobreDadosDoUsuario() {
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2017"));
        vrte(c.amb, QStringLiteral("201708"), 3.2268);
        c.amb.adicionaDocumento(Insc, QStringLiteral("06/2017"), 0, 0,
                                {{QStringLiteral("CDVENC47"), QStringLiteral("1341")}});
        auto modal = confirmaData(QDate());
        QVERIFY(c.abre(documento(QStringLiteral("06/2017"), 0, 2)));
        QCOMPARE(
            c.roteiro->textos(),
            QStringList{QStringLiteral("Os dados contidos nos Campos 50 do Quadro D e 26 do Quadro B foram "
                                       "removidos, esses dados deverão ser incluídos em outro campo do mesmo "
                                       "quadro.")});
        QCOMPARE(c.roteiro->exibidas().first().titulo, TituloAplicacao());
        QCOMPARE(c.campo("CDVENC47").asString(), QStringLiteral("8010"));
    }

    // With the clock on 15 September 2017 and a VRTE of 3.3, a late original pays 20 x 3.3 = 66
    // and a rectifying document 50 x 3.3 = 165. The 08/2017 row asks for forma 2 too but owes
    // nothing, so the form of presentation alone does not bring a fine.
    void multaDepoisDoCorte_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("forma");
        QTest::addColumn<double>("multa");
        QTest::newRow("original 06/2017") << QStringLiteral("06/2017") << 2 << 20 * 3.3;
        QTest::newRow("original 08/2017 no prazo") << QStringLiteral("08/2017") << 2 << 0.0;
        QTest::newRow("retificadora 06/2017") << QStringLiteral("06/2017") << 3 << 50 * 3.3;
    }
    void multaDepoisDoCorte() {
        QFETCH(QString, referencia);
        QFETCH(int, forma);
        QFETCH(double, multa);
        Cena c;
        const RelogioFixo relogio(QDate(2017, 9, 15));
        insereReferenciasAbertura(c.amb.db(), referencia);
        vrte(c.amb, QStringLiteral("201709"), 3.3);
        auto modal = confirmaData(QDate());
        QVERIFY(c.abre(documento(referencia, 0, forma)));
        if (multa > 0) {
            QCOMPARE(c.campo("VLVENC47").asFloat(), multa);
            QCOMPARE(c.campo("CDVENC47").asString(), QStringLiteral("8010"));
            QVERIFY(F_Dia->controleTravado(QStringLiteral("DBE_VLVenc47")));
        } else {
            // Without a fine the fields must be null, not 0, and stay open to the user.
            QVERIFY(c.campo("VLVENC47").isNull());
            QVERIFY(c.campo("CDVENC47").isNull());
            QVERIFY(!F_Dia->controleTravado(QStringLiteral("DBE_VLVenc47")));
        }
    }

    // The user confirms the day before the clock's date. That day becomes the program's current
    // date as well as the date of the fine, while the time of day still reads 9:00.
    void dataConfirmadaValeParaOResto() {
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2017"));
        vrte(c.amb, QStringLiteral("201708"), 3.2268);
        auto modal = confirmaData(QDate(2017, 8, 14));
        QVERIFY(c.abre(documento(QStringLiteral("06/2017"), 0, 2)));
        QCOMPARE(Relogio::hoje(), QDate(2017, 8, 14));
        QCOMPARE(c.campo("DTVENC47").asDate(), QDate(2017, 8, 14));
        QCOMPARE(Relogio::agora().time(), QTime(9, 0));
    }

    // The rows also serve mudancaDeTipoRecusadaNaoApagaNada, so a change here affects both tests.
    // A cancelled date refuses in silence; a confirmed one without a VRTE gives a message that
    // names the payment month, 08/2017, and not the reference 06/2017.
    void dataNaoConfirmadaRecusa_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("cancelada") << false << QStringList();
        QTest::newRow("sem VRTE do mês")
            << true
            << QStringList{QStringLiteral("VRTE não registrada para o mês 08/2017.\r"
                                          "Acesse a Tabela de VRTE no menu e informe o "
                                          "valor.")};
    }
    void dataNaoConfirmadaRecusa() {
        QFETCH(bool, ok);
        QFETCH(QStringList, textos);
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        // This seeds the reference month. No row is added for 201708, which is what makes the
        // confirmed case fail.
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2017"));
        c.amb.adicionaDocumento(Insc, QStringLiteral("06/2017"), 0, 0);
        auto modal = confirmaData(QDate(), ok);
        QVERIFY(!c.abre(documento(QStringLiteral("06/2017"), 0, 2)));
        QCOMPARE(c.roteiro->textos(), textos);
        if (!textos.isEmpty()) QCOMPARE(c.roteiro->exibidas().first().titulo, QStringLiteral("Erro"));
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        // The stored header keeps the 0 it was seeded with and the clock keeps its date: a refused
        // opening leaves no trace in either.
        QCOMPARE(c.gravado("STTIPO").toInt(), 0);
        QCOMPARE(Relogio::hoje(), QDate(2017, 8, 15));
    }

    // A late document whose payment month has a VRTE of 0 (or none, or a negative one)
    // is refused as without VRTE: the fine line stored stays as it was, not emptied by
    // a fine of 0.
    void multaGuardadaSemVrteDoMes_data() {
        QTest::addColumn<QVariant>("vrteMes");
        QTest::newRow("zero") << QVariant(0.0);
        // A typed null, so the UFIR row exists with an empty value. That differs from having no
        // row at all, which dataNaoConfirmadaRecusa covers.
        QTest::newRow("vazia") << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("negativa") << QVariant(-1.0);
    }
    void multaGuardadaSemVrteDoMes() {
        QFETCH(QVariant, vrteMes);
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2017"));
        c.amb.insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), QStringLiteral("201708")},
                                              {QStringLiteral("VLUFIR"), vrteMes}});
        c.amb.adicionaDocumento(Insc, QStringLiteral("06/2017"), 0, 2,
                                {{QStringLiteral("CDVENC47"), QStringLiteral("8010")},
                                 {QStringLiteral("DTVENC47"), QStringLiteral("2017-08-01")},
                                 {QStringLiteral("VLVENC47"), 50.0},
                                 {QStringLiteral("DSOUTROS23"), QStringLiteral("Multa KOVA fora do prazo")},
                                 {QStringLiteral("VLOUTROS23"), 50.0}});
        // The snapshot is taken after the seeding and before the opening, so the comparison at the
        // end covers whatever the opening wrote and not just the fine fields.
        const QStringList antes = c.amb.retrato();
        auto modal = confirmaData(QDate());
        QVERIFY(!c.abre(documento(QStringLiteral("06/2017"), 0, 2)));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Data")});
        QCOMPARE(c.roteiro->textos(),
                 QStringList{QStringLiteral("VRTE não registrada para o mês 08/2017.\r"
                                            "Acesse a Tabela de VRTE no menu e informe o "
                                            "valor.")});
        QCOMPARE(c.roteiro->exibidas().first().titulo, QStringLiteral("Erro"));
        QVERIFY(!F_Dia);
        QCOMPARE(c.amb.retrato(), antes);
        QCOMPARE(c.gravado("VLVENC47").toDouble(), 50.0);
        QCOMPARE(c.gravado("DSOUTROS23").toString(), QStringLiteral("Multa KOVA fora do prazo"));
    }

    // The database refuses the commit of the preparation (a deferred constraint that a
    // trigger breaks when the header is written): the opening is no opening, the
    // window goes and nothing of the preparation is stored.
    void confirmacaoRecusadaNaoAbre_data() {
        QTest::addColumn<bool>("existente");
        QTest::newRow("documento novo") << false;
        QTest::newRow("documento existente") << true;
    }
    void confirmacaoRecusadaNaoAbre() {
        QFETCH(bool, existente);
        Cena c;
        const RelogioFixo relogio(QDate(2006, 4, 2));
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("03/2006"), 1.5);
        if (existente) c.amb.adicionaDocumento(Insc, QStringLiteral("03/2006"), 0, 0);
        QSqlDatabase db = Banco::principal();
        executa(db, QStringLiteral("PRAGMA foreign_keys = ON"));
        // PAI stays empty, so a row in FILHO has no parent. As the constraint is deferred, the
        // triggers' insert itself succeeds and the error appears at the COMMIT, the moment this
        // test is after.
        executa(db, QStringLiteral("CREATE TEMP TABLE PAI (ID INTEGER PRIMARY KEY)"));
        executa(
            db,
            QStringLiteral(
                "CREATE TEMP TABLE FILHO (ID INTEGER REFERENCES PAI (ID) DEFERRABLE INITIALLY DEFERRED)"));
        // A new document reaches the header by INSERT and an existing one by UPDATE. Both paths
        // need a trigger for the two data rows to fail in the same way.
        executa(db, QStringLiteral("CREATE TEMP TRIGGER QUEBRA_INS AFTER INSERT ON main.SITDIA "
                                   "BEGIN INSERT INTO FILHO VALUES (1); END"));
        executa(db, QStringLiteral("CREATE TEMP TRIGGER QUEBRA_UPD AFTER UPDATE ON main.SITDIA "
                                   "BEGIN INSERT INTO FILHO VALUES (1); END"));
        const QStringList antes = c.amb.retrato();
        // Opened as a rectifying document, an existing header is written too.
        const bool aberto = c.abre(documento(QStringLiteral("03/2006"), 0, 1));
        // The triggers go before the first check. A failed QVERIFY would leave the function at
        // once, and later writes to the header would still run into them.
        executa(db, QStringLiteral("DROP TRIGGER QUEBRA_INS"));
        executa(db, QStringLiteral("DROP TRIGGER QUEBRA_UPD"));
        executa(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
        QVERIFY(!aberto);
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QVERIFY(!c.mw.centralWidget());
        QCOMPARE(c.roteiro->exibidas().size(), 1);
        QCOMPARE(c.roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QCOMPARE(c.amb.retrato(), antes);
        QCOMPARE(c.amb.conta(QStringLiteral("SITDIA")), existente ? 1 : 0);
        // In SQLite a COMMIT refused by a deferred constraint leaves the transaction open, so the
        // opening has to roll it back itself. A count above 0 would mean that later writes fall
        // into an abandoned transaction.
        QCOMPARE(Transacao::abertas(db), 0);
    }

    // A Regime Normal document opened as an estimate and late: "Sim" to the kind
    // question, then the date cancelled or no VRTE for its month. The opening is
    // refused and every table stays as it was, the sections the question would have
    // deleted included.
    void mudancaDeTipoRecusadaNaoApagaNada_data() { dataNaoConfirmadaRecusa_data(); }
    // The seeded data reach the header, the entry and exit lines, the credits, MRESC, the
    // transport detail and the coffee declaration, so that a deletion made too early in any of
    // these tables would show in the final comparison.
    void mudancaDeTipoRecusadaNaoApagaNada() {
        QFETCH(bool, ok);
        QFETCH(QStringList, textos);
        Cena c;
        const RelogioFixo relogio(QDate(2017, 8, 15));
        const QString ref = QStringLiteral("06/2017");
        insereReferenciasAbertura(c.amb.db(), ref);
        c.amb.adicionaDocumento(Insc, ref, 0, 0,
                                {{QStringLiteral("VLDEBPER"), 10.0}, {QStringLiteral("VLCREDPER"), 4.0}});
        c.amb.insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), Insc},
                                                 {QStringLiteral("DTREF"), ref},
                                                 {QStringLiteral("NRLINHA"), QStringLiteral("1100")},
                                                 {QStringLiteral("VLCONTABIL"), 100.0},
                                                 {QStringLiteral("VLBASE"), 80.0},
                                                 {QStringLiteral("VLIMPOSTO"), 14.4},
                                                 {QStringLiteral("VLISENTOS"), 5.0},
                                                 {QStringLiteral("VLOUTROS"), 15.0}});
        c.amb.adicionaLinha(Insc, ref, QStringLiteral("5100"), 300.0);
        const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
        QVariantMap cred = doc;
        cred.insert(QStringLiteral("VLRECTRANS"), 10.0);
        c.amb.insere(QStringLiteral("DMCAS"), cred);
        c.amb.insere(QStringLiteral("MRESC"), doc);
        QVariantMap transporte = doc;
        transporte.insert(
            {{QStringLiteral("CDMUNICIP"), QStringLiteral("01234")}, {QStringLiteral("VLSERVICOS"), 7.0}});
        c.amb.insere(QStringLiteral("DETTRANSP"), transporte);
        // This table is keyed by AAMMREF, as 201706, where the others above use DTREF with
        // 06/2017.
        c.amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                                 {QStringLiteral("AAMMREF"), QStringLiteral("201706")}});
        const QStringList antes = c.amb.retrato();
        // The answer must be scripted before the opening, because the question is asked during the
        // call.
        c.roteiro->responde(Mensagens::Resposta::Sim);
        auto modal = confirmaData(QDate(), ok);
        // The stored document has tipo 0 and this one asks for 1, which raises the question about
        // the kind; forma 2 then brings up the date window.
        QVERIFY(!c.abre(documento(ref, 1, 2)));
        // The question comes first and the refusal's own messages follow: one text in all when the
        // date is cancelled, two when the VRTE is missing.
        QCOMPARE(c.roteiro->textos().size(), textos.size() + 1);
        QVERIFY(
            c.roteiro->textos().first().startsWith(QStringLiteral("Confirma alteração no Tipo da KOVA ?")));
        QCOMPARE(c.roteiro->textos().mid(1), textos);
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QCOMPARE(c.amb.retrato(), antes);
    }

    // The first and last rows mark the range for 06/2007: entries run from 1100 to 3900 and exits
    // from 5100 to 7900.
    void linhasDaEpoca() {
        Cena c;
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2007"), 1.8);
        QVERIFY(c.abre(documento(QStringLiteral("06/2007"))));
        Dataset* e = F_Dia->T_Dia2;
        Dataset* s = F_Dia->T_Dia3;
        QCOMPARE(e->valueAt(0, QStringLiteral("NRLINHA")).toString(), QStringLiteral("1100"));
        QCOMPARE(e->valueAt(e->recordCount() - 1, QStringLiteral("NRLINHA")).toString(),
                 QStringLiteral("3900"));
        QCOMPARE(s->valueAt(0, QStringLiteral("NRLINHA")).toString(), QStringLiteral("5100"));
        QCOMPARE(s->valueAt(s->recordCount() - 1, QStringLiteral("NRLINHA")).toString(),
                 QStringLiteral("7900"));
        QCOMPARE(F_Dia->p_UFIR->text(), QStringLiteral("VRTE:  1,8000"));
    }

    // Seeds the sections that an estimate document does not keep, then opens it and expects them
    // empty. GIICMS is the exception and keeps its row. The payment code here is 1546, while the
    // same month with activity 0 gets 1333 in slot43DaEstimativaInerte.
    void estimativaDaIndustria() {
        Cena c;
        const QString ref = QStringLiteral("06/2006");
        insereReferenciasAbertura(c.amb.db(), ref);
        c.amb.adicionaDocumento(Insc, ref, 1, 0, {{QStringLiteral("IC_CAMPO49"), QStringLiteral("S")}});
        const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
        // Takes the map by value and adds the document key to that copy, so doc itself is not
        // changed and can be reused for the next table.
        auto com = [&](QVariantMap extra) {
            extra.insert(doc);
            return extra;
        };
        c.amb.insere(QStringLiteral("DMCAS"), doc);
        for (const char* t : {"DETENERGIA", "DETTRANSP", "DETCOMUNIC"})
            c.amb.insere(QString::fromLatin1(t),
                         com({{QStringLiteral("CDMUNICIP"), QStringLiteral("56000")}}));
        for (const char* t : {"DMCASTRN", "DMCASRCB", "DMCASUTL"})
            c.amb.insere(QString::fromLatin1(t), com({{QStringLiteral("NRORDEM"), 1}}));
        c.amb.insere(QStringLiteral("GIICMS"), com({{QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                                                    {QStringLiteral("TIPO"), QStringLiteral("E")}}));
        c.amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                                 {QStringLiteral("AAMMREF"), QStringLiteral("200606")}});
        c.amb.insere(QStringLiteral("MOVCAFE"),
                     {{QStringLiteral("NRINSCEST"), Insc},
                      {QStringLiteral("AAMMREF"), QStringLiteral("200606")},
                      {QStringLiteral("DTNOTA"), QStringLiteral("2006-06-05")},
                      {QStringLiteral("NRNOTA"), QStringLiteral("1")},
                      {QStringLiteral("NRINSCEST2"), QStringLiteral("081.000.00-0")},
                      {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                      {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                      {QStringLiteral("TPCAFE"), QStringLiteral("C")}});
        QVERIFY(c.abre(documento(ref, 1, 0, 1), 1));
        QCOMPARE(c.campo("CDVENC40").asString(), QStringLiteral("1546"));
        QCOMPARE(c.campo("DSOUTROS04").asString(), QStringLiteral("ICMS Estim. Microempresa"));
        // The mark S seeded in the header must be cleared along with the detail tables.
        QVERIFY(c.campo("IC_CAMPO49").isNull());
        for (const char* t : {"DMCAS", "DMCASTRN", "DMCASRCB", "DMCASUTL", "DETENERGIA", "DETTRANSP",
                              "DETCOMUNIC", "DECCAFE", "MOVCAFE", "CERTIFIC"})
            QVERIFY2(c.amb.conta(QString::fromLatin1(t)) == 0, t);
        QCOMPARE(c.amb.conta(QStringLiteral("GIICMS")), 1);
        QCOMPARE(c.controle<QLabel>(TF_Dia::pgQuadroA, "lab_dsvl04")->text(),
                 QStringLiteral("ICMS Estim. Microempresa - 05"));
        QVERIFY(!c.controle<QLineEdit>(TF_Dia::pgQuadroA, "dsvl04")->isVisible());
        // These values are locked and out of the tab order, while vl10, checked next, stays open
        // for typing.
        for (const char* nome :
             {"vl01", "vl02", "vl03", "vl04", "vl06", "vl07", "vl08", "vl09", "vl12", "vl14", "vl15"}) {
            auto* e = c.controle<QLineEdit>(TF_Dia::pgQuadroA, nome);
            QVERIFY2(e && e->isReadOnly() && e->focusPolicy() == Qt::ClickFocus, nome);
        }
        QVERIFY(!c.controle<QLineEdit>(TF_Dia::pgQuadroA, "vl10")->isReadOnly());
        for (const char* nome : {"vl18", "vl19", "vl20"})
            QVERIFY2(c.controle<QLineEdit>(TF_Dia::pgQuadroB, nome)->isReadOnly(), nome);
        // The slot that holds the estimate code is disabled, but the next slot stays usable for
        // other payments.
        QVERIFY(!c.controle<QComboBox>(TF_Dia::pgQuadroDeE, "DBL_CDVenc40")->isEnabled());
        QVERIFY(c.controle<QLineEdit>(TF_Dia::pgQuadroDeE, "DBE_VLVenc40")->isReadOnly());
        QVERIFY(c.controle<QComboBox>(TF_Dia::pgQuadroDeE, "DBLookupComboBox2")->isEnabled());
    }

    // The same kind and activity as estimativaDaIndustria but for July 2003, when the code is
    // still 1333 and not 1546. The choice therefore depends on the reference as well as on the
    // activity.
    void estimativaAntigaPagaComCodigoUnico() {
        Cena c;
        vrte(c.amb, QStringLiteral("200307"), 1.2);
        // The start date is given so that the line groups already apply to a 2003 reference;
        // without groups for its month the opening would be refused.
        insereGruposCFOP2004(c.amb.db(), QStringLiteral("2003-01-01"));
        QVERIFY(c.abre(documento(QStringLiteral("07/2003"), 1, 0, 1), 1));
        QCOMPARE(c.campo("CDVENC40").asString(), QStringLiteral("1333"));
    }

    void nosDoDetalhamento_data() {
        QTest::addColumn<QString>("atividade");
        QTest::addColumn<double>("transporte");
        QTest::addColumn<double>("energia");
        QTest::addColumn<bool>("transportesVivo");
        QTest::addColumn<bool>("energiaViva");
        QTest::newRow("transporte declarado") << "C" << 10.0 << 5.0 << true << false;
        QTest::newRow("nada declarado") << "C" << 0.0 << 0.0 << false << false;
        QTest::newRow("energia da atividade E") << "E" << 0.0 << 5.0 << false << true;
    }
    void nosDoDetalhamento() {
        QFETCH(QString, atividade);
        QFETCH(double, transporte);
        QFETCH(double, energia);
        QFETCH(bool, transportesVivo);
        QFETCH(bool, energiaViva);
        Cena c;
        // Assigned after Cena, whose constructor has just set the activity to C.
        AtividadePrincipal = atividade;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(c.amb.db(), ref);
        c.amb.adicionaDocumento(Insc, ref);
        if (transporte > 0) c.amb.adicionaLinha(Insc, ref, QStringLiteral("5350"), transporte);
        if (energia > 0) c.amb.adicionaLinha(Insc, ref, QStringLiteral("6250"), energia);
        // Both detail tables get a row whatever the case, so the counts at the end can tell a
        // section that was kept from one that was cleared.
        for (const char* t : {"DETTRANSP", "DETENERGIA"})
            c.amb.insere(QString::fromLatin1(t), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("DTREF"), ref},
                                                  {QStringLiteral("CDMUNICIP"), QStringLiteral("56000")}});
        QVERIFY(c.abre(documento(ref)));
        // Whether a node is alive is read from its colour: the normal window text colour means
        // that it can be used.
        auto vivo = [](QTreeWidgetItem* no) { return F_Dia->DadosDe(no)->Cor == CorNo::TextoJanela; };
        QCOMPARE(vivo(F_Dia->NoTransportes), transportesVivo);
        QCOMPARE(vivo(F_Dia->NoEnergia), energiaViva);
        QVERIFY(!vivo(F_Dia->NoComunicacoes));
        QCOMPARE(c.amb.conta(QStringLiteral("DETTRANSP")), transportesVivo ? 1 : 0);
        // The energy node is left to the rule only for an energy taxpayer.
        QCOMPARE(c.amb.conta(QStringLiteral("DETENERGIA")),
                 atividade == QLatin1String("E") && !energiaViva ? 0 : 1);
    }

    void slotsDePagamento() {
        Cena c;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(c.amb.db(), ref);
        for (const char* cod : {"1201", "1341"})
            c.amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QString::fromLatin1(cod)},
                                                     {QStringLiteral("DSICMS"), QStringLiteral("Receita")},
                                                     {QStringLiteral("STICMS"), QStringLiteral("S")}});
        c.amb.adicionaDocumento(Insc, ref, 0, 0, {{QStringLiteral("CDVENC41"), QStringLiteral("1201")}});
        // The window is shown because opening the list and giving the combo focus need a visible
        // widget.
        c.mw.show();
        QVERIFY(c.abre(documento(ref)));
        auto* slot = c.controle<QComboBox>(TF_Dia::pgQuadroDeE, "DBLookupComboBox2");
        QVERIFY(slot);
        // Two codes plus the blank item at the top. The item text sets the last digit apart, so
        // 1201 reads 120-1, while the field stores it without the dash.
        QCOMPARE(slot->count(), 3);
        QCOMPARE(slot->itemText(0), QString());
        QCOMPARE(slot->currentText(), QStringLiteral("120-1 - Receita"));
        // Looking at the list and leaving it with Esc changes nothing.
        slot->showPopup();
        // While the list is open it is the view that takes the keys, so Esc goes there and not to
        // the combo.
        QTest::keyClick(slot->view(), Qt::Key_Escape);
        QCOMPARE(c.campo("CDVENC41").asString(), QStringLiteral("1201"));
        QCOMPARE(c.gravado("CDVENC41").toString(), QStringLiteral("1201"));
        // A pick is stored and saved at once.
        slot->setFocus();
        // Down moves from 1201 to the item after it, 1341. The table is read without closing the
        // document, which proves that the pick was saved at that moment.
        QTest::keyClick(slot, Qt::Key_Down);
        QCOMPARE(c.gravado("CDVENC41").toString(), QStringLiteral("1341"));
        // The empty item empties the slot.
        slot->showPopup();
        slot->view()->setCurrentIndex(slot->model()->index(0, 0));
        QTest::keyClick(slot->view(), Qt::Key_Return);
        // The slot must be NULL, not an empty string. The earlier reads already found this row, so
        // the null cannot come from a missing document.
        QVERIFY(c.gravado("CDVENC41").isNull());
        QVERIFY(c.campo("CDVENC41").isNull());
    }

    void slot43DaEstimativaInerte() {
        Cena c;
        insereReferenciasAbertura(c.amb.db(), QStringLiteral("06/2006"));
        QVERIFY(c.abre(documento(QStringLiteral("06/2006"), 1, 0, 0), 1));
        auto* slot = c.controle<QComboBox>(TF_Dia::pgQuadroDeE, "DBL_CDVenc40");
        QVERIFY(!slot->isEnabled());
        QCOMPARE(c.campo("CDVENC40").asString(), QStringLiteral("1333"));
    }

    // The box needs both an estimate document and the right month. Failing one condition is enough
    // to hide it: 11/2005 and 12/2003 are estimates too, and the last row has the right month but
    // Regime Normal.
    void bonusVisivel_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("visivel");
        QTest::newRow("RE 12/2005") << QStringLiteral("12/2005") << 1 << true;
        QTest::newRow("RE 11/2005") << QStringLiteral("11/2005") << 1 << false;
        QTest::newRow("RE 12/2003") << QStringLiteral("12/2003") << 1 << false;
        QTest::newRow("RN 12/2005") << QStringLiteral("12/2005") << 0 << false;
    }
    void bonusVisivel() {
        QFETCH(QString, referencia);
        QFETCH(int, tipo);
        QFETCH(bool, visivel);
        Cena c;
        // Turns the reference into the table key: 12/2005 gives 2005 + 12 = 200512.
        vrte(c.amb, referencia.mid(3) + referencia.left(2), 1.0);
        insereGruposCFOP2004(c.amb.db(), QStringLiteral("2003-01-01"));
        // Qt reports a child of a hidden window as not visible, so without this the isVisible()
        // check below would fail in the visible case.
        c.mw.show();
        QVERIFY(c.abre(documento(referencia, tipo), tipo));
        // Asked before the page is brought up, so the editor must know the answer by itself; the
        // widget is compared once its page is shown.
        QCOMPARE(F_Dia->controleVisivel(QStringLiteral("cmb_abono")), visivel);
        auto* abono = c.controle<TIncCombo>(TF_Dia::pgQuadroA, "cmb_abono");
        QCOMPARE(abono->isVisible(), visivel);
        // The box takes the exact place of the description field dsvl10, so the two must share one
        // geometry.
        if (visivel)
            QCOMPARE(abono->geometry(), F_Dia->findChild<QLineEdit*>(QStringLiteral("dsvl10"))->geometry());
    }

    void bonusEscolhido() {
        Cena c;
        vrte(c.amb, QStringLiteral("200512"), 1.0);
        insereGruposCFOP2004(c.amb.db(), QStringLiteral("2003-01-01"));
        c.amb.adicionaDocumento(Insc, QStringLiteral("12/2005"), 1, 0,
                                {{QStringLiteral("DSOUTROS10"), QStringLiteral("Outro")}});
        c.mw.show();
        QVERIFY(c.abre(documento(QStringLiteral("12/2005"), 1), 1));
        // A description was stored but no BONUS, so nothing is selected yet: -1 rather than a
        // guess from the text.
        QCOMPARE(F_Dia->indiceAbono(), -1);
        auto* abono = c.controle<TIncCombo>(TF_Dia::pgQuadroA, "cmb_abono");
        abono->setFocus();
        // Picking an item changes the description in the dataset at once, but BONUS is stored when
        // the box is left. Item 0 writes the bonus text and stores B; item 1 empties the text and
        // stores O.
        abono->SetItemIndex(0);
        QCOMPARE(c.campo("DSOUTROS10").asString(), QStringLiteral("Bônus MEE (Art.150/RICMS)"));
        F_Dia->cmb_abonoExit();
        QCOMPARE(c.gravado("BONUS").toString(), QStringLiteral("B"));
        abono->SetItemIndex(1);
        QVERIFY(c.campo("DSOUTROS10").isNull());
        F_Dia->cmb_abonoExit();
        QCOMPARE(c.gravado("BONUS").toString(), QStringLiteral("O"));
        FechaDocumento();

        // A stored "O" opens on "Outros".
        QVERIFY(c.abre(documento(QStringLiteral("12/2005"), 1), 1));
        QCOMPARE(F_Dia->indiceAbono(), 1);
        // The earlier pointer belonged to the window that was closed, so the box has to be looked
        // up again in the new one.
        abono = c.controle<TIncCombo>(TF_Dia::pgQuadroA, "cmb_abono");
        QCOMPARE(abono->ItemIndex(), 1);
        QCOMPARE(abono->text(), QStringLiteral("Outros"));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestAberturaDocumento)
#include "test_abertura_documento.moc"
