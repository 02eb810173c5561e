/*
 * Edits the certificates of one coffee line in a modal grid and checks each row as it is posted.
 * ExibeCertificados stores the line's key in members, opens the table on that key, runs the window
 * and closes the table again. The dataset handlers set in the constructor rely on those members to
 * fill new rows and to search for duplicates, and a refusal is thrown as ErroRegra from the post.
 * After a post or a delete the coffee line itself is put in edit. "Fechar" posts a pending row,
 * every other way out cancels it.
 */
#include "UCertific.h"

#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Modal.h"
#include "RecordNavigator.h"
#include "UComandUtil.h"
#include "UDMDia.h"
#include "UReferencia.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Starts with a space because it is appended straight after the full stop of a refusal.
const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");

// Leaves by exception, so in t_CertificBeforePost each check may count on the ones above it having
// passed.
[[noreturn]] void recusa(const QString& mensagem) {
    throw ErroRegra(mensagem);
}

// Needs at least six digits in d. For 123456 and first weight 10 the sum is 10+18+24+28+30+30 =
// 140, the rest 140 % 11 = 8 and the digit 11 - 8 = 3. Rests 0 and 1 would give 11 and 10, which
// do not fit one digit, so they give 0.
int digitoVerificador(const QString& d, int primeiroPeso) {
    int soma = 0;
    for (int i = 0; i < 6; ++i)
        soma += (primeiroPeso - i) * d.at(i).digitValue();
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

int LarguraParaTitulo(const QWidget& janela) {
    QFont fonte = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    fonte.setBold(true); // window frames write their titles bold
    // Room for the frame's icon and buttons (close, maximize, minimize, help), each
    // about as wide as the title bar is high, and their spacing.
    const int barra = std::max(janela.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &janela),
                               QFontMetrics(fonte).height() + 8);
    // Five bars stand for the icon and the four buttons: a title 260 pixels wide with a bar of 30
    // asks for 260 + 150 = 410.
    return QFontMetrics(fonte).horizontalAdvance(janela.windowTitle()) + 5 * barra;
}

} // namespace

bool ValidaDigitoCertificado(const QString& Numero) {
    QString d = Numero;
    d.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    // Tested before the padding, which lengthens short numbers but does not cut long ones. An
    // empty text turns into 0000000 and passes with check digit 0, so t_CertificBeforePost turns
    // empty numbers away before it calls this.
    if (d.size() > 7) return false;
    d = d.rightJustified(7, QLatin1Char('0'));
    // Compared with '0' and '9' because QChar::isDigit also accepts the digits of other scripts.
    for (const QChar c : d)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const int ultimo = d.at(6).digitValue();
    // Either weighting is enough: 1234563 passes with the weights from 10, and 1234560 with those
    // from 7, whose sum is 77 and rest 0.
    return digitoVerificador(d, 10) == ultimo || digitoVerificador(d, 7) == ultimo;
}

TF_Certific::TF_Certific(TDMDia& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("F_Certific"));
    // The title has to be set before the resize below, which measures it.
    setWindowTitle(QStringLiteral("Certificados de Origem/Aproveitamento"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // The title is longer than the window's designed width is wide in today's title
    // fonts: the window is widened so that the frame shows the whole title beside its
    // buttons.
    resize(std::max(290, LarguraParaTitulo(*this)), 315);

    t_Certific = new Dataset(this);
    t_Certific->setObjectName(QStringLiteral("t_Certific"));
    t_Certific->setTableName(QStringLiteral("CERTIFIC"));
    // The first three fields are the ones ExibeCertificados gives bounds for, in this order; the
    // fourth sorts the rows of the line by number.
    t_Certific->setIndexFieldNames(QStringLiteral("NRINSCEST;AAMMREF;NRSEQ;NRCERTIFIC"));
    // Hidden because the user does not type them: t_CertificNewRecord fills them in.
    for (const char* nome : {"NRINSCEST", "AAMMREF", "STMOVIMENT", "NRSEQ"})
        t_Certific->field(QString::fromLatin1(nome)).setVisible(false);
    t_Certific->moveField(QStringLiteral("NRCERTIFIC"), 0);
    t_Certific->moveField(QStringLiteral("VLCERTIFIC"), 1);
    Field& numero = t_Certific->field(QStringLiteral("NRCERTIFIC"));
    numero.def().label = QStringLiteral("Número do Certificado");
    numero.def().displayWidth = 16;
    Field& valor = t_Certific->field(QStringLiteral("VLCERTIFIC"));
    valor.def().label = QStringLiteral("Valor");
    valor.setDisplayFormat(QStringLiteral("#,##0.00"));
    valor.setEditFormat(QStringLiteral("###0.00"));
    t_Certific->onNewRecord = [this](Dataset& ds) { t_CertificNewRecord(ds); };
    t_Certific->beforeEdit = [this](Dataset& ds) { t_CertificBeforeEdit(ds); };
    t_Certific->beforePost = [this](Dataset& ds) { t_CertificBeforePost(ds); };
    t_Certific->afterPost = [this](Dataset& ds) { t_CertificAfterPost(ds); };
    // A delete changes the line's certificate total just as a post does, so it shares the handler.
    t_Certific->afterDelete = [this](Dataset& ds) { t_CertificAfterPost(ds); };

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataset(t_Certific);
    DBGrid1->column(QStringLiteral("NRCERTIFIC")).helpTopic = 31;
    DBGrid1->column(QStringLiteral("VLCERTIFIC")).helpTopic = 33;

    DBNavigator1 = new RecordNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataset(t_Certific);
    DBNavigator1->setConfirmDelete(false);
    DBNavigator1->button(RecordNavigator::Button::Insert)->hide();

    OKBtn = new QPushButton(QStringLiteral("Fechar"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtnClick()) accept();
    });
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Goes through reject, which cancels the pending row and then closes, so the button, Esc and
    // the frame's close button behave alike.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { reject(); });

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(OKBtn);
    botoes->addWidget(BitBtn1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DBNavigator1);
    l->addWidget(DBGrid1, 1);
    l->addLayout(botoes);
}

TF_Certific::~TF_Certific() = default;

int TF_Certific::ExibeCertificados(const QString& NrInscEst_, const QString& AaMmRef_,
                                   const QString& StMoviment_, int NrSeq_) {
    // Kept in members because the dataset handlers need the key while the modal window runs.
    NrInscEst = NrInscEst_;
    AaMmRef = AaMmRef_;
    StMoviment = StMoviment_;
    NrSeq = NrSeq_;
    t_Certific->close();
    // The same key as both bounds leaves only this line's certificates. It is set with the table
    // closed, so the rows come already limited.
    t_Certific->setRange({NrInscEst, AaMmRef, double(NrSeq)}, {NrInscEst, AaMmRef, double(NrSeq)});
    t_Certific->open();
    int resultado = QDialog::Rejected;
    try {
        resultado = executaModal(*this);
    } catch (...) {
        // The table must not stay open on this line when the modal run fails; the error still
        // reaches the caller.
        t_Certific->close();
        throw;
    }
    // A row still being typed when the window went away without "Fechar" is dropped.
    if (t_Certific->isEditing()) t_Certific->cancel();
    t_Certific->close();
    return resultado;
}

void TF_Certific::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Qt does not support exceptions that cross its event dispatch, so the handler runs under
    // protegido.
    protegido([this] { FormShow(); });
}

void TF_Certific::FormShow() {
    DBGrid1->setFocus();
}

bool TF_Certific::OKBtnClick() {
    return protegido([this] {
        // A cell that cannot be committed ends the block by exception, so the result is false and
        // the window stays open.
        if (!DBGrid1->commitEditor()) throw Abortar();
        Dataset& c = *t_Certific;
        // An untouched new row is dropped, since posting it would be refused for its empty number.
        if (c.state() == Dataset::State::Insert && !c.modified())
            c.cancel();
        else if (c.isEditing())
            c.post();
    });
}

void TF_Certific::BitBtn1Click() {
    if (t_Certific->isEditing()) t_Certific->cancel();
}

void TF_Certific::reject() {
    // The result is not looked at: the window closes even when cancelling the row fails.
    protegido([this] { BitBtn1Click(); });
    QDialog::reject();
}

void TF_Certific::t_CertificNewRecord(Dataset& DataSet) {
    DataSet[QStringLiteral("NRINSCEST")].setValue(NrInscEst);
    DataSet[QStringLiteral("AAMMREF")].setValue(AaMmRef);
    DataSet[QStringLiteral("NRSEQ")].setValue(double(NrSeq));
    DataSet[QStringLiteral("STMOVIMENT")].setValue(StMoviment);
}

void TF_Certific::t_CertificBeforeEdit(Dataset& DataSet) {
    // Taken when the edit begins, because by the time of the post the field already holds what the
    // user typed. A new row does not pass here and is recognised by its state instead.
    NrCertificAnterior = DataSet[QStringLiteral("NRCERTIFIC")].asString();
}

void TF_Certific::t_CertificBeforePost(Dataset& DataSet) {
    const QString numero = DataSet[QStringLiteral("NRCERTIFIC")].asString();
    if (EhZeroOuVazio(numero))
        recusa(QStringLiteral("O Número do certificado deve ser preenchido.") + Corrija);
    if (EhZeroOuVazio(DataSet[QStringLiteral("VLCERTIFIC")].asString()))
        recusa(QStringLiteral("O valor do certificado deve ser informado.") + Corrija);
    if (!ValidaDigitoCertificado(numero))
        recusa(QStringLiteral("O digito verificador do Número do certificado é inválido.") + Corrija);
    const bool inserindo = DataSet.state() == Dataset::State::Insert;
    // An existing row that keeps its number skips the searches below, which would find the row
    // itself and refuse it as a duplicate.
    const bool numeroNovo = inserindo || numero != NrCertificAnterior;
    if (!numeroNovo) return;
    QSqlDatabase db = DataSet.database();
    const QVariant seq = DataSet[QStringLiteral("NRSEQ")].storedValue();
    if (valorUnico(db,
                   QStringLiteral("SELECT 1 FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? AND NRSEQ = ? "
                                  "AND NRCERTIFIC = ?"),
                   {NrInscEst, AaMmRef, seq, numero})
            .isValid())
        recusa(QStringLiteral("Este certificado já esta cadastrado para esta operacao.") + Corrija);
    // Only entries go on to the stricter checks; for other lines the number merely has to be new
    // within the line.
    if (DataSet[QStringLiteral("STMOVIMENT")].asString() != QLatin1String("E")) return;
    // A number backs one entry in the whole database.
    QSqlQuery outro = executa(db,
                              QStringLiteral("SELECT NRINSCEST, AAMMREF, NRSEQ FROM CERTIFIC "
                                             "WHERE NRCERTIFIC = ? AND STMOVIMENT = 'E' LIMIT 1"),
                              {numero});
    // The refusal names the entry that already uses the number, so the user can find it.
    if (outro.next()) {
        const QString inscricao = outro.value(0).toString();
        const QString aamm = outro.value(1).toString();
        QString texto =
            QStringLiteral("Número do certificao de origem já utilizado para a Inscrição Estadual ") +
            inscricao + QStringLiteral(", Referência ") + ReferenciaAnoMes(aamm);
        QSqlQuery linha = executa(db,
                                  QStringLiteral("SELECT NRNOTA, DTNOTA FROM MOVCAFE WHERE NRINSCEST = ? "
                                                 "AND AAMMREF = ? AND NRSEQ = ? LIMIT 1"),
                                  {inscricao, aamm, outro.value(2)});
        // The invoice is added only when its line is found in MOVCAFE; without it the message
        // still goes out with registration and period. A stored date 2009-03-05 is written
        // 05/03/2009.
        if (linha.next())
            texto += QStringLiteral(", Nota Fiscal ") + linha.value(0).toString() + QStringLiteral(" de ") +
                     QDate::fromString(linha.value(1).toString(), Qt::ISODate)
                         .toString(QStringLiteral("dd/MM/yyyy"));
        recusa(texto + QStringLiteral(".  ") + Corrija);
    }
    // Asked only for a new row, which is not in the table yet: any row found is another
    // certificate. When the single certificate of an entry gets a new number, the search would
    // find that same row.
    if (inserindo && valorUnico(db,
                                QStringLiteral("SELECT 1 FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? "
                                               "AND NRSEQ = ?"),
                                {NrInscEst, AaMmRef, seq})
                         .isValid())
        recusa(QStringLiteral("As operações de Entrada devem ter apenas um Certificado de Origem.") +
               Corrija);
}

// The line takes the change: it goes into edit, so that storing it runs its checks
// and its certificate total is worked out again.
void TF_Certific::t_CertificAfterPost(Dataset&) {
    // No key is located here, so the current line of t_MovCAFE has to be the one the certificates
    // were opened for. The line is left in edit and not posted.
    Dataset& m = *m_dm.t_MovCAFE;
    if (!m.isActive()) m.open();
    if (!m.isEditing()) m.edit();
    Field& nota = m[QStringLiteral("NRNOTA")];
    nota.setValue(nota.value());
}
