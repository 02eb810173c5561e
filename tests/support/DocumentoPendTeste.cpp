/*
 * Builds the data a validation run needs to stay silent about a document. The line codes generated
 * for each era become rows of DEFSCFOP, and adicionaDocumentoSemPendencias ties the parts
 * together: it fills that table when it finds it empty, then adds the header with the zeroed
 * amounts merged into the caller's values.
 */
#include "DocumentoPendTeste.h"

#include "AmbienteTeste.h"
#include "Banco.h"
#include "ReferenciaTeste.h"

QStringList LinhasResumoOperacoesAntigas(int Era) {
    QStringList r;
    auto faixa = [&r](int de, int ate) {
        for (int n = de; n <= ate; ++n)
            r << QString::number(n);
    };
    // The codes are not contiguous. Era 1 gives 8 + 8 + 6 = 22 codes up to 36 and the same again
    // from 41; era 2 gives 23 + 8 = 31 up to 44 and 31 more from 49.
    if (Era == 1) {
        faixa(11, 18);
        faixa(21, 28);
        faixa(31, 36);
        faixa(41, 48);
        faixa(51, 58);
        faixa(61, 66);
    } else {
        faixa(13, 35);
        faixa(37, 44);
        faixa(49, 71);
        faixa(73, 80);
    }
    return r;
}

void insereGruposCFOPAntigos(QSqlDatabase db) {
    Transacao t(db);
    for (int era : {1, 2}) {
        const QString inicio = era == 1 ? QStringLiteral("1997-01-01") : QStringLiteral("2003-01-01");
        const QString fim = era == 1 ? QStringLiteral("2002-12-31") : QStringLiteral("2003-12-31");
        for (const QString& linha : LinhasResumoOperacoesAntigas(era))
            insereLinhaTeste(db, QStringLiteral("DEFSCFOP"),
                             {{QStringLiteral("DTINICIAL"), inicio},
                              {QStringLiteral("DTFINAL"), fim},
                              {QStringLiteral("CDCFOP_I"), linha.toInt()},
                              {QStringLiteral("CDCFOP_A"), linha},
                              {QStringLiteral("DSCFOP"), linha + QStringLiteral(" Linha de teste")},
                              {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                              {QStringLiteral("IDSITDIA2"), linha}});
    }
    t.confirma();
}

// Only the presence of a key is tested, so a null value given in extra also stays as it is.
QVariantMap QuadroCZerado(QVariantMap extra) {
    for (const char* c : {"VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLRETIRADA", "VLTRIBFED", "VLCONTPREV",
                          "VLTRIBMUN", "VLBRUFOLHA"})
        if (!extra.contains(QString::fromLatin1(c))) extra.insert(QString::fromLatin1(c), 0.0);
    return extra;
}

void adicionaDocumentoSemPendencias(const AmbienteTeste& amb, const QString& inscricao,
                                    const QString& referencia, int diatipo, int sttipo,
                                    const QVariantMap& extra) {
    // A single row already in the table skips both inserts, so a test that registers its own
    // groups first works with just those.
    if (amb.conta(QStringLiteral("DEFSCFOP")) == 0) {
        insereGruposCFOP2004(amb.db());
        insereGruposCFOPAntigos(amb.db());
    }
    amb.adicionaDocumento(inscricao, referencia, diatipo, sttipo, QuadroCZerado(extra));
}
