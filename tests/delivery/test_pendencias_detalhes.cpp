// The per-municipality detail checks of the validation: energy, transport and
// communication details against their exit lines, and the value-added sheet against
// exits less entries.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DocumentoPendTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "UDMDia.h"
#include "UGlobal.h"
#include "UPend.h"
#include "UPendSecoes.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("06/2006");
const QString Municipio1 = QStringLiteral("00001");
const QString Municipio2 = QStringLiteral("00002");

const QStringList ItemEnergia{QStringLiteral(". Informe o detalhamento de Energia Elétrica. "),
                              QStringLiteral("  O campo Diferença deve estar zerado. ")};
const QStringList ItemTransporte{QStringLiteral(". Informe o detalhamento de Transportes. "),
                                 QStringLiteral("  O campo Diferença deve estar zerado. ")};
const QStringList ItemComunicacao{QStringLiteral(". Informe o detalhamento de Comunicações. "),
                                  QStringLiteral("  O campo Diferença deve estar zerado. ")};
const QStringList ItemRedundancia{
    QStringLiteral(". Não informe 'Valor Adicionado por municipio' em caso de "),
    QStringLiteral("  Detalhamento de Energia Elétrica, Transportes ou Comunicações!"),
    QStringLiteral("  Redundância de Dados! Desmarque esta opção na pasta de seleções! ")};
const QStringList ItemValorAdicionado{
    QStringLiteral(". A declaração só pode ser concluída se o campo diferença "),
    QStringLiteral("  da ficha 'Valor Adicionado por Município' estiver zerado.")};

// A 2004-numbered document with nothing else to report, of a taxpayer of the given
// activity code, with two home-state municipalities; the value-added sheet on or off.
void documento(const AmbienteTeste& amb, int atividade, bool valorAdicionado = false) {
    amb.adicionaContribuinte(Insc, QStringLiteral("EMPRESA TESTE LTDA"),
                             {{QStringLiteral("CDATV"), atividade}});
    adicionaDocumentoSemPendencias(amb, Insc, Ref);
    for (const QString& m : {Municipio1, Municipio2})
        amb.insere(QStringLiteral("MUNICIP"),
                   {{QStringLiteral("CDMUNICIP"), m},
                    {QStringLiteral("NMMUNICIP"), QStringLiteral("Município ") + m},
                    {QStringLiteral("CDUF"), QStringLiteral("OV")}});
    amb.insere(QStringLiteral("INFESP"),
               {{QStringLiteral("NRINSCEST"), Insc},
                {QStringLiteral("DTREF"), Ref},
                {QStringLiteral("STVLADICIO"), valorAdicionado ? QStringLiteral("S") : QStringLiteral("N")}});
}

void linha(const AmbienteTeste& amb, const char* nr, const QVariant& valor) {
    amb.insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), Insc},
                                           {QStringLiteral("DTREF"), Ref},
                                           {QStringLiteral("NRLINHA"), QString::fromLatin1(nr)},
                                           {QStringLiteral("VLCONTABIL"), valor}});
}

void detalhe(const AmbienteTeste& amb, const char* tabela, const QString& municipio,
             const QVariantMap& valores) {
    QVariantMap v{{QStringLiteral("NRINSCEST"), Insc},
                  {QStringLiteral("DTREF"), Ref},
                  {QStringLiteral("CDMUNICIP"), municipio}};
    v.insert(valores);
    amb.insere(QString::fromLatin1(tabela), v);
}

// Runs the validation and gives the lines of its error block (between "Erros" and
// the blank line before the total).
QStringList errosDaVerificacao() {
    QStringList linhas;
    GanchoModalTeste modal([&](QDialog& d) {
        linhas = static_cast<TF_Pend&>(d).mm_Erro->toPlainText().split(QLatin1Char('\n'));
        return int(QDialog::Accepted);
    });
    VerificaPendenciasDIA(Insc, Ref, true, ItensMRESC());
    const qsizetype fim = linhas.indexOf(QString());
    if (linhas.value(0) != QLatin1String("Erros") || fim < 1)
        return QStringList{QStringLiteral("(lista inesperada)")} + linhas;
    return linhas.mid(1, fim - 1);
}
} // namespace

class TestPendenciasDetalhes : public QObject {
    Q_OBJECT

private slots:
    void init() { m_atividade = AtividadePrincipal; }
    void cleanup() { AtividadePrincipal = m_atividade; }

    // Only an energy taxpayer's energy detail is checked; a commerce taxpayer's
    // detail rows set no flag either (no redundancy item with the value-added sheet).
    void energiaDeOutraAtividade() {
        AmbienteTeste amb;
        documento(amb, 0, true);
        linha(amb, "5250", 1000.0);
        detalhe(amb, "DETENERGIA", Municipio1, {{QStringLiteral("VLGERACAO"), 10.0}});
        AtividadePrincipal = QStringLiteral("E");
        QCOMPARE(errosDaVerificacao(), QStringList());
        QCOMPARE(QtdErros, 0);
    }

    void energia_data() {
        QTest::addColumn<double>("distribuicao");
        QTest::addColumn<QStringList>("erros");
        QTest::newRow("igual") << 500.0 << QStringList();
        QTest::newRow("um centavo a menos") << 499.99 << ItemEnergia;
    }
    // Lines 5250 and 6250 less 1200, 1250, 2250 and 3250 against generation plus
    // distribution; the letter a previous document left ("C") does not matter.
    void energia() {
        QFETCH(double, distribuicao);
        QFETCH(QStringList, erros);
        AmbienteTeste amb;
        documento(amb, 2);
        linha(amb, "5250", 1000.0);
        linha(amb, "6250", 500.0);
        linha(amb, "1250", 100.0);
        linha(amb, "2250", 50.0);
        linha(amb, "3250", 50.0);
        linha(amb, "1200", 100.0);
        detalhe(amb, "DETENERGIA", Municipio1, {{QStringLiteral("VLGERACAO"), 700.0}});
        detalhe(amb, "DETENERGIA", Municipio2, {{QStringLiteral("VLDISTRIB"), distribuicao}});
        AtividadePrincipal = QStringLiteral("C");
        QCOMPARE(errosDaVerificacao(), erros);
        QCOMPARE(QtdErros, erros.isEmpty() ? 0 : 1);
    }

    void transporte_data() {
        QTest::addColumn<QVariant>("l5350");
        QTest::addColumn<QVariant>("l6350");
        QTest::addColumn<QStringList>("erros");
        QTest::newRow("linhas vazias") << QVariant() << QVariant() << QStringList();
        QTest::newRow("5350 zerada") << QVariant(0.0) << QVariant() << ItemTransporte;
        QTest::newRow("meio centavo") << QVariant(600.0) << QVariant(400.005) << QStringList();
        QTest::newRow("dois centavos") << QVariant(600.0) << QVariant(400.02) << ItemTransporte;
    }
    // A detail of 1.000,00 against the transport lines.
    void transporte() {
        QFETCH(QVariant, l5350);
        QFETCH(QVariant, l6350);
        QFETCH(QStringList, erros);
        AmbienteTeste amb;
        documento(amb, 0);
        linha(amb, "5350", l5350);
        linha(amb, "6350", l6350);
        detalhe(amb, "DETTRANSP", Municipio1, {{QStringLiteral("VLSERVICOS"), 700.0}});
        detalhe(amb, "DETTRANSP", Municipio2, {{QStringLiteral("VLSERVICOS"), 300.0}});
        QCOMPARE(errosDaVerificacao(), erros);
    }

    // Services against the lines; the goods are not compared but set the flag, so
    // the value-added sheet gets the redundancy item and is still compared.
    void comunicacaoComValorAdicionado() {
        AmbienteTeste amb;
        documento(amb, 0, true);
        linha(amb, "5300", 200.0);
        linha(amb, "6300", 300.0);
        detalhe(amb, "DETCOMUNIC", Municipio1,
                {{QStringLiteral("VLSERVICOS"), 500.0}, {QStringLiteral("VLMERCADORIAS"), 300.0}});
        detalhe(amb, "DETVLADICIONADO", Municipio1, {{QStringLiteral("VLMERCADORIAS"), 1.0}});
        QCOMPARE(errosDaVerificacao(), ItemRedundancia + ItemValorAdicionado);
        QCOMPARE(QtdErros, 2);
    }

    void valorAdicionado_data() {
        QTest::addColumn<double>("folha");
        QTest::addColumn<QStringList>("erros");
        QTest::newRow("igual") << 6000.0 << QStringList();
        QTest::newRow("diferente") << 5999.0 << ItemValorAdicionado;
    }
    // Exits of 10.000,00 and entries of 4.000,00 outside the lines of other
    // operations and energy (a commerce taxpayer: no energy check), the abroad
    // block ending at the document's last line.
    void valorAdicionado() {
        QFETCH(double, folha);
        QFETCH(QStringList, erros);
        AmbienteTeste amb;
        documento(amb, 0, true);
        linha(amb, "5100", 5000.0);
        linha(amb, "6100", 4000.0);
        linha(amb, "7100", 1000.0);
        linha(amb, "1100", 3000.0);
        linha(amb, "2100", 1000.0);
        for (const char* excluida : {"5900", "6900", "7900", "5250", "1900", "2900", "3900", "1250"})
            linha(amb, excluida, 123.0);
        detalhe(amb, "DETVLADICIONADO", Municipio1, {{QStringLiteral("VLMERCADORIAS"), folha - 1000.0}});
        detalhe(amb, "DETVLADICIONADO", Municipio2, {{QStringLiteral("VLMERCADORIAS"), 1000.0}});
        QCOMPARE(errosDaVerificacao(), erros);
    }

    // The check on its own, on lines as stored: a block whose first line is missing
    // sums the lines of the block that exist, never a line of another block; a line
    // code that is no number stops the check.
    void valorAdicionadoLinhasComoGravadas() {
        AmbienteTeste amb;
        documento(amb, 0, true);
        linha(amb, "1150", 400.0);
        linha(amb, "1900", 50.0);
        linha(amb, "2100", 600.0);
        linha(amb, "5100", 2500.0);
        detalhe(amb, "DETVLADICIONADO", Municipio1, {{QStringLiteral("VLMERCADORIAS"), 1500.0}});
        TF_Pend F;
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        ContextoPend c{F, dm, Insc, Ref};
        QtdErros = 0;
        VerificaValorAdicionado(c);
        QCOMPARE(F.Linhas, QStringList());
        QVERIFY(F.T_Dia2.isActive());
        QVERIFY(!dm.t_VlAdicioMunicipiosOV->isActive());

        linha(amb, "1A00", 1.0);
        F.T_Dia2.close();
        QVERIFY_THROWS_EXCEPTION(ErroRegra, VerificaValorAdicionado(c));
        QVERIFY(!dm.t_VlAdicioMunicipiosOV->isActive());
    }

private:
    QString m_atividade;
};

QTEST_MAIN(TestPendenciasDetalhes)
#include "test_pendencias_detalhes.moc"
