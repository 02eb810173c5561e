/*
 * Stores the special records of a document, each handler taking the current line from TImportacao
 * and writing at most one row. A handler puts the reference in its key form, checks codes, parent
 * rows and duplicates, and logs and returns at the first failure. Otherwise it builds two parallel
 * lists, column names and values, inside EmRegistro and inserts them, so a field that fails to
 * convert leaves the lambda before the insert. Where the section has a flag in t_InfEsp, it is set
 * after the insert. The fuel map records differ: they run in their own transaction and are stored
 * by InsereLinhaCarga, then checked.
 */
#include "UImportacaoEspeciais.h"

#include "Banco.h"
#include "UComandDigitos.h"
#include "UDMImport.h"
#include "UImportacao.h"
#include "UKOVAUtils.h"

#include <functional>
#include <span>

namespace {

// Messages hold accented text, so they are decoded as UTF-8; the Latin-1 conversion used for the
// column names would garble them.
QString L(const char* t) {
    return QString::fromUtf8(t);
}

// The document's reference as "MM/AAAA"; a reference held as "AAAAMM" is turned back.
QString referencia(const TImportacao& imp) {
    // "202404" has six characters and no slash, so it is converted; "04/2024" has seven and is
    // returned as it stands. Handlers use this one form for look-ups, inserts and flags, or a
    // duplicate would go unnoticed.
    const QString& r = imp.Referencia;
    if (r.size() == 6 && !r.contains(QLatin1Char('/'))) return ReferenciaAnoMes(r);
    return r;
}

// Turns the null of a blank field into an empty string, so that callers can test it with isEmpty
// or join it to a message.
QString textoCampo(QStringView campo) {
    const QVariant v = TextoCarga(campo);
    return v.isNull() ? QString() : v.toString();
}

// A digit field that may be left blank: blank is empty, anything else must read.
QVariant numeroOuVazio(QStringView campo) {
    // The null keeps "not informed" apart from zero. Without this test a blank field would reach
    // LeInteiroCarga, which refuses it, and the whole record would fail.
    if (campo.trimmed().isEmpty()) return QVariant(QMetaType(QMetaType::Double));
    return double(LeInteiroCarga(campo));
}

// The flag name is the column to update, and the key is the inscription with the converted
// reference. Callers do this after their insert, so an insert that throws never reaches the flag.
void marcaSecao(TImportacao& imp, const char* flag, const QString& ref) {
    imp.DM.t_InfEsp.atualiza({QString::fromLatin1(flag)}, {QStringLiteral("S")}, {imp.Inscricao, ref});
}

// A row of amounts: name, column and width of each, divided by 100.
struct Valor {
    const char* campo;
    int coluna;
    int largura;
};

// Names and values are paired by position, so each pass adds one to both lists. An amount that
// does not read throws after its name was added; the lists are then uneven and must be dropped, as
// they are when the lambda that owns them unwinds. A field "0000012345" is stored as 123.45.
void poeValores(const TImportacao& imp, std::span<const Valor> valores, QStringList& campos,
                QVariantList& dados) {
    for (const Valor& v : valores) {
        campos << QString::fromLatin1(v.campo);
        dados << LeValorCarga(imp.Campo(v.coluna, v.largura));
    }
}

// Lets a caller pass a braced list. The span only views that list, which lives until the call
// ends, so it must not be kept.
void poeValores(const TImportacao& imp, std::initializer_list<Valor> valores, QStringList& campos,
                QVariantList& dados) {
    poeValores(imp, std::span<const Valor>(valores.begin(), valores.size()), campos, dados);
}

// A section a document holds once, keyed by the inscription and the reference: a
// document that already holds it is logged and left as it is; otherwise its row is
// written, the key and then what `poe` adds, and the document's section flag is set.
void gravaSecaoDoDocumento(TImportacao& Imp, TTabelaImport& tabela, const char* jaPossui, const char* flag,
                           const std::function<void(QStringList&, QVariantList&)>& poe) {
    const QString ref = referencia(Imp);
    // Checked before any field is read, so a repeated section is reported as such even when its
    // amounts are malformed.
    if (tabela.existe({Imp.Inscricao, ref})) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(jaPossui) + ref);
        return;
    }
    Imp.EmRegistro([&] {
        QStringList campos{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF")};
        QVariantList dados{Imp.Inscricao, ref};
        // The key columns are already in both lists, so `poe` must only append, and in matching
        // order. If it throws, neither the insert nor the flag update runs.
        poe(campos, dados);
        tabela.insere(campos, dados);
        marcaSecao(Imp, flag, ref);
    });
}

// What a per-municipality detail row of each letter writes: its table, the text of a
// row the document already holds, and its amounts.
struct DetalheMunicipio {
    // A pointer to member names the table without needing a TDMImport object, which lets the
    // descriptions be static; the handler resolves it against its own data module.
    TTabelaImport TDMImport::*tabela;
    const char* jaPossui;
    std::span<const Valor> valores;
};

// "H" energy, "I" transport, "J" communication; "L" (or any other letter) value added.
const DetalheMunicipio& detalheMunicipio(QChar letra) {
    // These arrays must be static, because the spans in `detalhes` point to them and outlive the
    // call. In "H", columns 7 to 16 hold VLGERACAO and 17 to 26 VLDISTRIB.
    static constexpr Valor energia[] = {{"VLGERACAO", 7, 10}, {"VLDISTRIB", 17, 10}};
    static constexpr Valor transporte[] = {{"VLSERVICOS", 7, 10}};
    static constexpr Valor comunicacao[] = {{"VLMERCADORIAS", 7, 10}, {"VLSERVICOS", 17, 10}};
    static constexpr Valor adicionado[] = {{"VLMERCADORIAS", 7, 10}};
    static const DetalheMunicipio detalhes[] = {
        {&TDMImport::t_DETENERGIA, " já possui detalhamento de Energia Elétrica na referência ", energia},
        {&TDMImport::t_DETTRANSP, " já possui detalhamento de Transporte na referência ", transporte},
        {&TDMImport::t_DETCOMUNIC, " já possui detalhamento de Comunicação na referência ", comunicacao},
        {&TDMImport::t_DETVLADICIONADO, " já possui Valor Adicionado na referência ", adicionado},
    };
    switch (letra.unicode()) {
    case u'H':
        return detalhes[0];
    case u'I':
        return detalhes[1];
    case u'J':
        return detalhes[2];
    default:
        return detalhes[3];
    }
}

} // namespace

void RegistroCreditoAcumulado(TImportacao& Imp) {
    gravaSecaoDoDocumento(
        Imp, Imp.DM.t_DMCAS, " já possui Créditos Acumulados na referência ", "STCREDACUM",
        [&](QStringList& campos, QVariantList& dados) {
            // The description at columns 72 to 131 sits between the amounts, hence two calls with
            // the text appended in between. Names and values have to grow in the same order.
            poeValores(
                Imp,
                {{"VLTRANSANT", 2, 14}, {"VLRECTRANS", 16, 14}, {"VLSAIEXT", 30, 14}, {"VLPRESTEXP", 58, 14}},
                campos, dados);
            campos << QStringLiteral("DSOUTCREDG");
            dados << TextoCarga(Imp.Campo(72, 60));
            poeValores(Imp, {{"VLOUTCREDG", 132, 14}, {"VLREINCORP", 146, 14}}, campos, dados);
        });
}

void RegistroCreditoAcumuladoItem(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString ref = referencia(Imp);
    // An item needs its parent row: the "F" record of the same inscription and reference has to be
    // stored before its "G" lines, or each of them is logged and dropped.
    if (!dm.t_DMCAS.existe({Imp.Inscricao, ref})) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" não possui Créditos Acumulados na referência ") +
                ref);
        return;
    }
    // The text is kept beside the number because messages show the order as the file wrote it,
    // such as "001", while the key uses 1.
    const QString ordemTexto = Imp.Campo(3, 3).toString();
    int ordem = 0;
    try {
        // This conversion happens outside EmRegistro, so its error is caught here and given its
        // own message.
        ordem = LeInteiroCarga(ordemTexto);
    } catch (const ErroConversao&) {
        Imp.Log(Imp.NumeroLinha() + L(" Número de ordem inválido."));
        return;
    }
    // front() may not be called on an empty view. A line that ends before column 2 gives a null
    // character, which matches no letter and ends in the ignored-line branch.
    const QChar tipo = Imp.Campo(2, 1).isEmpty() ? QChar() : Imp.Campo(2, 1).front();
    TTabelaImport* tabela = nullptr;
    QString nome;
    if (tipo == QLatin1Char('T')) {
        tabela = &dm.t_DMCASTRN;
        nome = L("Transferidos");
    } else if (tipo == QLatin1Char('R')) {
        tabela = &dm.t_DMCASRCB;
        nome = L("Recebidos");
    } else if (tipo == QLatin1Char('C')) {
        tabela = &dm.t_DMCASUTL;
        nome = L("Utilizados");
    } else {
        // Dropped without a word, the user would believe the item imported.
        Imp.Log(Imp.NumeroLinha() + L(" Linha Ignorada"));
        return;
    }
    // Each kind has its own table, so the same order number may appear once as "T", once as "R"
    // and once as "C".
    if (tabela->existe({Imp.Inscricao, ref, ordem})) {
        Imp.Log(L("Registro de Créditos Acumulados ") + nome + L(" de ordem ") + ordemTexto +
                L(" já existe para o contribuinte ") + Imp.Inscricao + L(" na referência ") + ref);
        return;
    }
    Imp.EmRegistro([&] {
        QStringList campos{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRORDEM")};
        QVariantList dados{Imp.Inscricao, ref, ordem};
        // "C" shares the nature, amount and process positions (80, 142 and 156) with the other two
        // kinds, but takes a description from columns 82 to 141 and has no company or invoice
        // fields.
        if (tipo == QLatin1Char('C')) {
            campos << QStringLiteral("CDNATUREZA") << QStringLiteral("DSCMPOUT") << QStringLiteral("VLUTILIZ")
                   << QStringLiteral("NRPROCESSO");
            dados << LeInteiroCarga(Imp.Campo(80, 2)) << TextoCarga(Imp.Campo(82, 60))
                  << LeValorCarga(Imp.Campo(142, 14)) << numeroOuVazio(Imp.Campo(156, 8));
        } else {
            const bool transferido = tipo == QLatin1Char('T');
            const QString cnpj = textoCampo(Imp.Campo(52, 14));
            if (!ValidaCNPJ(cnpj)) throw ErroConversao(L("CNPJ Inválido."));
            // The invoice number is required: a blank field throws here, unlike the process
            // number, which may be blank.
            const double nota = LeInteiroCarga(Imp.Campo(66, 6));
            QDate data;
            try {
                // "05032024" becomes "05/03/2024" before it is read. The catch replaces the
                // reader's message, which would quote the reformatted text, with a plain one.
                data = LeDataCarga(FormataDataDigitos(Imp.Campo(72, 8)));
            } catch (const ErroConversao&) {
                throw ErroConversao(L("Data Inválida."));
            }
            // Seven names here must line up with the seven values below. Only the company name,
            // CNPJ and amount columns change with the direction; the field positions are the same
            // for "T" and "R".
            campos << QString::fromLatin1(transferido ? "DSRZSOCDES" : "DSRZSOCORG")
                   << QString::fromLatin1(transferido ? "NRCNPJDEST" : "NRCNPJORIG")
                   << QStringLiteral("NRNOTA") << QStringLiteral("DTNOTA") << QStringLiteral("CDNATUREZA")
                   << QString::fromLatin1(transferido ? "VLTRANSF" : "VLRECEBIDO")
                   << QStringLiteral("NRPROCESSO");
            dados << TextoCarga(Imp.Campo(6, 46)) << cnpj << nota << data.toString(Qt::ISODate)
                  << LeInteiroCarga(Imp.Campo(80, 2)) << LeValorCarga(Imp.Campo(142, 14))
                  << numeroOuVazio(Imp.Campo(156, 8));
        }
        tabela->insere(campos, dados);
    });
}

void RegistroDetalheMunicipio(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString ref = referencia(Imp);
    const QChar letra = Imp.LetraRegistro();
    const DetalheMunicipio& detalhe = detalheMunicipio(letra);
    TTabelaImport* tabela = &(dm.*detalhe.tabela);
    const QString codigo = Imp.Campo(2, 5).toString();
    // Only trailing spaces are removed and the code stays text, so leading zeros count in the
    // look-up. The untrimmed `codigo` serves the messages.
    const QVariant municipio = TextoCarga(Imp.Campo(2, 5));
    if (municipio.isNull() || !dm.t_MUNICIPIOS.existe({municipio})) {
        Imp.Log(L("Código de município inválido: ") + codigo);
        return;
    }
    if (tabela->existe({Imp.Inscricao, ref, municipio})) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(detalhe.jaPossui) + ref + L(" para o município ") +
                codigo);
        return;
    }
    Imp.EmRegistro([&] {
        QStringList campos{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("CDMUNICIP")};
        QVariantList dados{Imp.Inscricao, ref, municipio};
        poeValores(Imp, detalhe.valores, campos, dados);
        tabela->insere(campos, dados);
        // Of the letters that share this handler, only "L" has a section flag to set. A letter
        // that reached the default description would be stored as value added without setting it.
        if (letra == QLatin1Char('L')) marcaSecao(Imp, "STVLADICIO", ref);
    });
}

void RegistroMudancaMunicipio(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString ref = referencia(Imp);
    const QString cfop = Imp.Campo(2, 4).toString();
    const QDate primeiro = CalculaInicioReferencia(ref);
    // The query is reopened for every line with both bounds at the start of the reference, so the
    // codes compared below belong to this document's period and not to an earlier one's.
    dm.q_defscfop.fecha();
    dm.q_defscfop.datai = primeiro;
    dm.q_defscfop.dataf = primeiro;
    dm.q_defscfop.abre();
    bool ok = false;
    // A blank or non-numeric code leaves `ok` false, the list is not searched and the line is
    // refused by the same message as an unknown code.
    const int codigo = cfop.trimmed().toInt(&ok);
    bool valido = false;
    if (ok)
        for (const TLinhaDefscfop& l : dm.q_defscfop.linhas())
            valido = valido || l.CDCFOP_I == codigo;
    if (!valido) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" na referência ") + ref +
                L(" possui código CFOP inválido ") + cfop);
        return;
    }
    if (dm.t_DETMUDANCA.existe({Imp.Inscricao, ref, codigo})) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" já possui Mudança de Município na referência ") +
                ref + L(" para o CFOP ") + cfop);
        return;
    }
    Imp.EmRegistro([&] {
        dm.t_DETMUDANCA.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"),
                                QStringLiteral("CDCFOP_I"), QStringLiteral("VLCONTABIL")},
                               {Imp.Inscricao, ref, codigo, LeValorCarga(Imp.Campo(6, 10))});
        marcaSecao(Imp, "STMUDAMUNI", ref);
    });
}

void RegistroGIICMS(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString ref = referencia(Imp);
    // The month is tested first, so a line outside April is refused whatever its other fields
    // hold.
    if (MesReferencia(ref) != QLatin1String("04")) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" na referência ") + ref +
                L(" não pode informar GI/ICMS fora da referência de abril."));
        return;
    }
    const QString uf = Imp.Campo(2, 2).toString();
    const QVariant sigla = TextoCarga(Imp.Campo(2, 2));
    if (sigla.isNull() || !dm.t_Local2.existe({sigla})) {
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" na referência ") + ref +
                L(" possui UF inválido: ") + uf);
        return;
    }
    const QString tipo = Imp.Campo(4, 1).toString();
    if (dm.t_GIICMS.existe({Imp.Inscricao, ref, sigla, tipo})) {
        // The type has not been validated yet, so the text has an empty case for letters other
        // than "E" and "S".
        const QString direcao = tipo == QLatin1String("E")   ? L(" de entrada")
                                : tipo == QLatin1String("S") ? L(" de saída")
                                                             : QString();
        Imp.Log(L("O contribuinte ") + Imp.Inscricao + L(" já possui GI / ICMS") + direcao +
                L(" na referência ") + ref + L(" para o estado ") + uf);
        return;
    }
    Imp.EmRegistro([&] {
        // Thrown inside EmRegistro so that a wrong type is handled like a field that fails to
        // convert.
        if (tipo != QLatin1String("E") && tipo != QLatin1String("S"))
            throw ErroConversao(L("Tipo inválido."));
        const bool entrada = tipo == QLatin1String("E");
        // The file keeps the same field order for both types, and the direction decides which
        // column of each pair a field fills. The field at column 25 goes to VLBASECALC for "E" and
        // to VLBASECALC2 for "S". The last three do not depend on it.
        const char* const nomes[] = {entrada ? "VLCONTABIL" : "VLCONTABIL2",
                                     entrada ? "VLCONTABIL2" : "VLCONTABIL",
                                     entrada ? "VLBASECALC" : "VLBASECALC2",
                                     entrada ? "VLBASECALC2" : "VLBASECALC",
                                     "VLOUTRAS",
                                     "VLPETRENERG",
                                     "VLOUTRAS2"};
        QStringList campos{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("SGLOCAL"),
                           QStringLiteral("TIPO")};
        QVariantList dados{Imp.Inscricao, ref, sigla, tipo};
        // Seven adjacent fields of ten columns start at 5, 15 and so on up to 65, so the last ends
        // at column 74. The bound must equal the number of entries in `nomes`.
        for (int k = 0; k < 7; ++k) {
            campos << QString::fromLatin1(nomes[k]);
            dados << LeValorCarga(Imp.Campo(5 + 10 * k, 10));
        }
        dm.t_GIICMS.insere(campos, dados);
        marcaSecao(Imp, "STGIICMS", ref);
    });
}

void RegistroEstoque(TImportacao& Imp) {
    gravaSecaoDoDocumento(
        Imp, Imp.DM.t_ESTOQUE, " já possui Estoque na referência ", "STESTOQUE",
        [&](QStringList& campos, QVariantList& dados) {
            // Four adjacent amounts fill columns 2 to 41. A blank one is not taken as zero: it
            // fails to convert and the section is not stored.
            poeValores(
                Imp,
                {{"VLESTINI", 2, 10}, {"VLESTFIM", 12, 10}, {"VLESTINIATU", 22, 10}, {"VLESTFIMATU", 32, 10}},
                campos, dados);
        });
}

void RegistroMapaCombustivel(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    // The row is inserted before its fuel can be checked, so the transaction is what allows a
    // refused row to be taken back.
    Transacao t(dm.banco());
    try {
        const QString ref = referencia(Imp);
        TParametros parametros;
        MontaParametrosInscricao(0, QLatin1Char('"') + Imp.Inscricao + QLatin1Char('"'), ref, parametros);
        QString sql;
        InsereLinhaCarga(dm.banco(), Imp.Linha, parametros, sql);
        // A movement of a fuel not valid in the month would be kept with no fuel date,
        // which nothing can show or deliver: refused like the stock and the covered fuel,
        // whose key refuses it. A blank fuel code is named as such.
        if (Imp.LetraRegistro() == QLatin1Char('R') &&
            valorUnico(dm.banco(),
                       QStringLiteral("SELECT DTINICOMB FROM MVMRESC WHERE rowid = last_insert_rowid()"))
                .isNull()) {
            const QString combustivel = textoCampo(Imp.Campo(8, 2));
            if (combustivel.isEmpty())
                throw ErroRegra(L("Combustível não informado: o campo CDCOMBUST está em branco."));
            throw ErroRegra(L("Combustível ") + combustivel +
                            L(" inexistente ou fora de vigência na referência ") + ref + L("."));
        }
        // Only "Q" sets the flag, within the same transaction as its row, so both are kept or
        // undone together.
        if (Imp.LetraRegistro() == QLatin1Char('Q')) marcaSecao(Imp, "STMRESC", ref);
    } catch (const ErroBanco& e) {
        t.desfaz();
        Imp.Log(Imp.NumeroLinha() + QLatin1Char(' ') +
                (e.chaveDuplicada() ? L("Registro já existente.") : e.mensagem()));
        return;
    } catch (const ErroRegra& e) {
        // ErroConversao derives from ErroRegra, so a field that does not read would be caught here
        // too, rolled back and logged with its line number.
        t.desfaz();
        Imp.Log(Imp.NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        return;
    }
    t.confirma();
}
