// The header pages' rules: numeric limits, the payment slots' due-date window, the
// calculated totals and the observations memo.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "Formatos.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UNovoDoc.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");

struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    explicit Documento(const QString& ref) {
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        insereReferenciasAbertura(amb.db(), ref);
    }
    ~Documento() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    bool abre(const QString& ref, int tipo = 0) {
        ResultadoAbrirDocumento r;
        r.TipoDocumento = tipo;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = ref;
        const bool aberto = AbreDocumentoNoEditor(&mw, r, tipo);
        JanelaTeste(mw).mostra();
        return aberto;
    }
    QLineEdit* edit(int pagina, const char* nome) {
        F_Dia->MostraPaginaNavegacao(pagina);
        return F_Dia->findChild<QLineEdit*>(QString::fromLatin1(nome));
    }
    QString texto(int pagina, const char* nome) { return edit(pagina, nome)->text(); }
};
} // namespace

class TestQuadros : public QObject {
    Q_OBJECT

private slots:
    void totaisSemCredito() {
        Documento d(QStringLiteral("06/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0,
                                {{QStringLiteral("VLDEBPER"), 100.0}, {QStringLiteral("VLCREDPER"), 40.0}});
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl05"), QStringLiteral("100,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl11"), QStringLiteral("40,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl13"), QStringLiteral("40,00"));
        for (const char* nome : {"DBEdit3", "DBEdit4", "DBEdit5"})
            QVERIFY2(d.texto(TF_Dia::pgQuadroA, nome).isEmpty(), nome);
    }

    void totaisComCredito() {
        Documento d(QStringLiteral("06/2010"));
        const QString ref = QStringLiteral("06/2010");
        d.amb.adicionaDocumento(Insc, ref, 0, 0,
                                {{QStringLiteral("VLICMSDIF"), 1.0},
                                 {QStringLiteral("VLOUTROS23"), 2.5},
                                 {QStringLiteral("VLVENC40"), 3.0},
                                 {QStringLiteral("VLVENC47"), 4.0}});
        const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
        QVariantMap cred = doc;
        cred.insert({{QStringLiteral("VLRECTRANS"), 10.0},
                     {QStringLiteral("VLSAIEXT"), 20.0},
                     {QStringLiteral("VLREINCORP"), 5.0}});
        d.amb.insere(QStringLiteral("DMCAS"), cred);
        int ordem = 0;
        for (const auto& [natureza, valor] : {std::pair{1, 30.0}, std::pair{7, 50.0}}) {
            QVariantMap item = doc;
            item.insert({{QStringLiteral("NRORDEM"), ++ordem},
                         {QStringLiteral("CDNATUREZA"), natureza},
                         {QStringLiteral("VLRECEBIDO"), valor}});
            d.amb.insere(QStringLiteral("DMCASRCB"), item);
        }
        QVERIFY(d.abre(ref));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit3"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit4"), QStringLiteral("5,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit5"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl05"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroB, "DBEdit9"), QStringLiteral("3,50"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroDeE, "DBEdit41"), QStringLiteral("7,00"));
        QVERIFY(d.edit(TF_Dia::pgQuadroDeE, "DBEdit41")->isReadOnly());
    }

    void limites_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("dez dígitos") << QStringLiteral("1000000000")
                                     << QStringLiteral("O valor digitado não pode exceder 999999999,99");
        QTest::newRow("três decimais")
            << QStringLiteral("12,345") << QStringLiteral("O número pode ter no máximo duas casas decimais!");
    }
    void limites() {
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        Documento d(QStringLiteral("06/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, {{QStringLiteral("VLDEBPER"), 7.0}});
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        QLineEdit* vl01 = d.edit(TF_Dia::pgQuadroA, "vl01");
        JanelaTeste j(d.mw);
        digitaNoCampo(*vl01, texto);
        j.saiDoCampo();
        QCOMPARE(d.roteiro->textos(), QStringList{mensagem});
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).asFloat(), 7.0);
    }

    void linhaAceitaDezDigitos() {
        Documento d(QStringLiteral("06/2010"));
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        Field& f = F_Dia->T_Dia3->field(QStringLiteral("VLCONTABIL"));
        f.setText(QStringLiteral("1000000000"));
        QCOMPARE(f.asFloat(), 1000000000.0);
        F_Dia->T_Dia3->post();
        QCOMPARE(valorUnico(QStringLiteral("SELECT MAX(VLCONTABIL) FROM SITDIA2")).toDouble(), 1000000000.0);
    }

    void vencimentos_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("primeiro dia") << "DTVENC40"
                                      << "01/01/2010" << true;
        QTest::newRow("último dia do sexto mês") << "DTVENC41"
                                                 << "31/07/2010" << true;
        QTest::newRow("sétimo mês") << "DTVENC41"
                                    << "01/08/2010" << false;
        QTest::newRow("mês anterior") << "DTVENC46"
                                      << "31/12/2009" << false;
        QTest::newRow("slot da multa") << "DTVENC47"
                                       << "01/01/2030" << true;
        QTest::newRow("máscara vazia") << "DTVENC40"
                                       << "  /  /    " << true;
    }
    void vencimentos() {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        Documento d(QStringLiteral("01/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("01/2010"), 0, 0,
                                {{QStringLiteral("DTVENC40"), QStringLiteral("2010-01-10")}});
        QVERIFY(d.abre(QStringLiteral("01/2010")));
        Field& f = F_Dia->T_DIA->field(campo);
        const QVariant antes = f.value();
        QString erro;
        try {
            f.setText(texto);
        } catch (const ErroRegra& e) {
            erro = e.mensagem();
        }
        if (aceita) {
            QVERIFY(erro.isEmpty());
            QCOMPARE(f.asDate(), Formatos::leData(texto));
        } else {
            QCOMPARE(erro, QStringLiteral("Data de Vencimento Inválida"));
            QCOMPARE(f.value(), antes);
        }
        QCOMPARE(DataLimiteVencimento(QStringLiteral("07/2010")), QDate(2011, 2, 1));
    }

    void campo13DaEstimativa_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QVariant>("campo13");
        QTest::addColumn<QVariant>("campo17");
        QTest::addColumn<QVariant>("slot43");
        const QVariant antes13(50.0), antes17(450.0);
        QTest::newRow("acima do 05")
            << "06/2006"
            << "600"
            << "O valor do crédito informado no campo 13 não deve exceder o Total do Débito." << antes13
            << antes17 << antes17;
        QTest::newRow("200") << "06/2006"
                             << "200" << QString() << QVariant(200.0) << QVariant(300.0) << QVariant(300.0);
        QTest::newRow("vazio") << "06/2006"
                               << "" << QString() << QVariant() << QVariant(500.0) << QVariant(500.0);
        QTest::newRow("negativo") << "06/2006"
                                  << "-100"
                                  << "Os campos não podem ter valores negativos!" << antes13 << antes17
                                  << antes17;
        QTest::newRow("antes de 12/2001") << "11/2001"
                                          << "900" << QString() << QVariant(900.0) << antes17 << antes17;
    }
    void campo13DaEstimativa() {
        QFETCH(QString, referencia);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(QVariant, campo13);
        QFETCH(QVariant, campo17);
        QFETCH(QVariant, slot43);
        Documento d(referencia);
        if (referencia < QLatin1String("2004"))
            insereGruposCFOP2004(d.amb.db(), QStringLiteral("2001-01-01"));
        d.amb.adicionaDocumento(Insc, referencia, 1, 0,
                                {{QStringLiteral("VLOUTROS04"), 500.0},
                                 {QStringLiteral("VLOUTROS10"), 50.0},
                                 {QStringLiteral("VLICMSREC"), 450.0},
                                 {QStringLiteral("VLVENC40"), 450.0}});
        QVERIFY(d.abre(referencia, 1));
        QLineEdit* vl10 = d.edit(TF_Dia::pgQuadroA, "vl10");
        digitaNoCampo(*vl10, texto);
        JanelaTeste(d.mw).saiDoCampo();
        QCOMPARE(d.roteiro->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        if (!mensagem.isEmpty() && mensagem.startsWith(QLatin1String("O valor do")))
            QCOMPARE(d.roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        auto valor = [](const char* nome) { return F_Dia->T_DIA->field(QString::fromLatin1(nome)).value(); };
        QCOMPARE(valor("VLOUTROS10"), campo13);
        QCOMPARE(valor("VLICMSREC"), campo17);
        QCOMPARE(valor("VLVENC40"), slot43);
    }

    void observacoes() {
        Documento d(QStringLiteral("06/2010"));
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroDeE);
        auto* memo = F_Dia->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"));
        QVERIFY(memo);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("linha"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QString(300, QLatin1Char('x')));
        QCOMPARE(memo->toPlainText().size(), 195);
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("linha x")));
        JanelaTeste(d.mw).saiDoCampo();
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("DSOBSER")).asString().size(), 195);
    }
};

QTEST_MAIN(TestQuadros)
#include "test_quadros.moc"
