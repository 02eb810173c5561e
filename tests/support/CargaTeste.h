#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

// Load files for the import's tests and benchmark, written as the other systems
// write them: fixed columns counted from 1, Windows-1252, one record per line.
// Amounts are written x100 with zeros on the left (a minus sign first when below
// zero), dates DDMMAAAA, the coffee's dates AAAAMMDD, volumes "N12,3" as 12 digits of
// the integer part then 3 of the decimals; registrations as their nine digits.

// One record being laid out: blanks wherever nothing was put.
class RegistroCarga {
public:
    explicit RegistroCarga(QChar letra);
    // Places a text at a column (1-based), over what stood there.
    RegistroCarga& poe(int coluna, const QString& texto);
    // A text left-aligned in a field of that width (cut when longer).
    RegistroCarga& texto(int coluna, int largura, const QString& texto);
    // An amount x100 in a field of that width.
    RegistroCarga& valor(int coluna, int largura, double valor);
    // A date DDMMAAAA (a null date leaves eight zeros).
    RegistroCarga& data(int coluna, const QDate& data);
    QString linha() const { return m_linha; }

private:
    QString m_linha;
};

// The field texts the records are made of.
QString CampoValorCarga(double valor, int largura);
QString CampoDataCarga(const QDate& data);     // DDMMAAAA; eight zeros for a null date
QString CampoDataCafeCarga(const QDate& data); // AAAAMMDD
QString CampoVolumeCarga(double volume, int inteiros, int decimais);
// The nine digits of a registration given in its key form ("081.234.56-7", "0012345-67").
QString DigitosInscricao(const QString& inscricao);

// One note of a rural producer (record "O").
struct NotaProdutorCarga {
    QString inscricao;                        // "0012345-67"
    QString referencia;                       // "MM/AAAA"
    QString nota = QStringLiteral("0000123"); // the seven columns as written
    QString emissao;                          // "DD/MM/AAAA", written without the slashes
    QString destino = QStringLiteral("081234567");
    QString local = QStringLiteral("ES");
    QString natureza = QStringLiteral("01");
    QString tipo = QStringLiteral("02");
    double valor = 0;
    double icms = 0;
};

// A Regime Normal document (records "2", "3", "4" and its "5" lines).
struct DocumentoCarga {
    QString inscricao;                          // key form, "081.234.56-7"
    QString referencia;                         // "MM/AAAA"
    QString apresentacao = QStringLiteral("1"); // column 17
    QString tipo = QStringLiteral("0");         // column 388 as written (" " or "7" too)
    // Amounts of quadros A to C by field name ("VLDEBPER", "VLAGUA", ...); a field
    // not given is written as zero. Texts likewise ("DSOUTROS04", "DSOUTROS34", ...).
    QMap<QString, double> valores;
    QMap<QString, QString> textos;
    struct Vencimento {
        QString codigo = QStringLiteral("0000");
        QDate data; // null: eight zeros
        double valor = 0;
    };
    std::array<Vencimento, 8> vencimentos{}; // slots 40 to 47
    struct Linha {
        QString codigo; // four digits
        std::array<double, 5> valores{};
    };
    QList<Linha> linhas;

    RegistroCarga registro2() const;
    RegistroCarga registro3() const;
    RegistroCarga registro4() const;
    static RegistroCarga registro5(const Linha& linha);
};

// Raw coffee: the declaration "A" (registration in key form, reference "MM/AAAA"),
// a movement line "B" and a certificate of origin "C".
RegistroCarga RegistroCafeCarga(const QString& inscricao, const QString& referencia, int sacasIniciais,
                                const QString& apresentacao = QStringLiteral("1"));
struct MovimentoCafeCarga {
    QString nota = QStringLiteral("0000123");
    QDate data; // written AAAAMMDD; null: blanks
    QString contraparte = QStringLiteral("081234567");
    QString local = QStringLiteral("MUNIC");
    QString sacas = QStringLiteral("00010"); // the five columns as written
    QString liga = QStringLiteral("01");
    QString tipo = QStringLiteral("ARA");
    QString cfop = QStringLiteral("1101");
    QString movimento = QStringLiteral("E");
    QString controle = QStringLiteral("01");
    QString csic;
    double icms = 0;
    QString descarga; // NRINSCEST3
    QString uf;
    RegistroCarga registro() const;
};
RegistroCarga CertificadoCafeCarga(const QString& numero, double valor);

// Accumulated credit: the statement "F" and an item "G" ("T", "R" or "C").
struct CreditoAcumuladoCarga {
    double transferidoAnterior = 0; // VLTRANSANT
    double recebido = 0;            // VLRECTRANS
    double saidasExterior = 0;      // VLSAIEXT
    double prestacoesExterior = 0;  // VLPRESTEXP
    QString descricao;              // DSOUTCREDG
    double outros = 0;              // VLOUTCREDG
    double reincorporado = 0;       // VLREINCORP
    RegistroCarga registro() const;
};
struct ItemCreditoCarga {
    QString tipo = QStringLiteral("T");
    QString ordem = QStringLiteral("001");
    QString razao = QStringLiteral("EMPRESA PARCEIRA LTDA");
    QString cnpj = QStringLiteral("12345678000195");
    QString nota = QStringLiteral("000123");
    QString data = QStringLiteral("10032010"); // DDMMAAAA as written
    QString natureza = QStringLiteral("01");
    QString descricao; // "C" only
    double valor = 0;
    QString processo = QStringLiteral("00000000");
    RegistroCarga registro() const;
};
// "H", "I", "J" or "L": a municipality and its amounts (columns 7 and 17).
RegistroCarga DetalheMunicipioCarga(QChar letra, const QString& municipio, double valor1, double valor2 = 0);
// "K": a CFOP (four columns as written) and its amount.
RegistroCarga MudancaMunicipioCarga(const QString& cfop, double valor);
// "M": a state, the direction (column 4 as written) and the seven amounts of columns 5 to 65.
RegistroCarga GIICMSCarga(const QString& uf, const QString& tipo, const std::array<double, 7>& valores);
// "N": the four stock amounts.
RegistroCarga EstoqueCarga(double inicial, double final_, double inicialAtual, double finalAtual);

class ArquivoCarga {
public:
    // The first record, "1Arquivo de carga KOVA" unless told otherwise.
    ArquivoCarga& cabecalho(const QString& texto = QStringLiteral("1Arquivo de carga KOVA"));
    ArquivoCarga& linha(const QString& texto);
    ArquivoCarga& linha(const RegistroCarga& registro) { return linha(registro.linha()); }
    ArquivoCarga& vazia() { return linha(QString()); }
    // "6": a DS document's header (registration in key form, reference "MM/AAAA").
    ArquivoCarga& ds(const QString& inscricao, const QString& referencia);
    // "7", "8" and "9" of a DS document: their letter and some digits.
    ArquivoCarga& dsComplementos();
    ArquivoCarga& produtor(const NotaProdutorCarga& nota);
    // "2", "3", "4" and one "5" per line of the document.
    ArquivoCarga& documento(const DocumentoCarga& documento);
    // "D" with the four counts, five digits each.
    ArquivoCarga& trailer(int registros, int normal, int estimativa, int produtor);

    // Every line written without its trailing blanks, as some writers do.
    ArquivoCarga& semBrancosNoFim() {
        m_semBrancosNoFim = true;
        return *this;
    }

    int linhas() const { return int(m_linhas.size()); }
    // The file's bytes; every line ends with LF, or CR LF.
    QByteArray conteudo(bool crlf = false) const;
    // Writes the file; false when it cannot be written.
    bool grava(const QString& caminho, bool crlf = false) const;

private:
    QStringList m_linhas;
    bool m_semBrancosNoFim = false;
};

// Reference rows and taxpayers the load-file cases need.
// A taxpayer (TPDOC 0 Regime Normal, 1 DS).
void contribuinteCarga(QSqlDatabase db, const QString& inscricao, int tpdoc = 0);
// A place of LOCAIS.
void localCarga(QSqlDatabase db, const QString& sigla,
                const QString& descricao = QStringLiteral("LOCAL DE TESTE"));
// The VRTE of a month AAAAMM.
void vrteCarga(QSqlDatabase db, const QString& aaaamm, double valor = 2.5);
