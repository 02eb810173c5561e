#include "AmbienteTeste.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DialogoRealTeste.h"
#include "Erros.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Modal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
const QString sufixo = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");

// Stands in for a real message box: showing it takes the focus away from the cell
// editor, as a modal box does.
class MensagensQueTiramFoco : public Mensagens {
public:
    QWidget* alvo = nullptr;
    QStringList textos;

protected:
    void exibe(const QString& texto, const QString&, Icone) override {
        textos << texto;
        if (alvo) {
            alvo->setFocus();
            QApplication::processEvents();
        }
    }
    Resposta questiona(const QString& texto, const QString&, Botoes, Icone) override {
        textos << texto;
        return Resposta::Nao;
    }
};
// The button a line edit draws for its action.
QToolButton* botaoDaAcao(QLineEdit& edit, const QString& nome) {
    auto* acao = edit.findChild<QAction*>(nome);
    for (QToolButton* b : edit.findChildren<QToolButton*>())
        if (acao && b->defaultAction() == acao) return b;
    return nullptr;
}

// The rightmost point of a cell where something is drawn (its text): where the
// cell's colour gives way, looking from its right edge (the grid line left out).
int fimDoTexto(QTableView& grade, const QModelIndex& celula) {
    const QRect r = grade.visualRect(celula);
    const QImage img = grade.viewport()->grab(r).toImage();
    const QColor fundo = img.pixelColor(img.width() - 3, 1);
    for (int x = img.width() - 3; x >= 0; --x)
        for (int y = 1; y < img.height() - 1; ++y) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - fundo.red()) + std::abs(p.green() - fundo.green()) +
                    std::abs(p.blue() - fundo.blue()) >
                120)
                return x * r.width() / img.width();
        }
    return -1;
}

// The width the view itself measures for a column over the rows on screen.
int textosPedem(const QAbstractItemView& grade, int coluna) {
    return grade.sizeHintForColumn(coluna);
}
} // namespace

// A small line window: order (grey, read-only), name, credit value with a rule,
// a nature chosen from a list and a process number filled by a button.
struct JanelaGrade {
    Dataset ds;
    Dataset naturezas;
    QWidget w;
    DataGrid* grade = new DataGrid(&w);
    QLineEdit* outro = new QLineEdit(&w);
    int validacoes = 0;
    int botao = 0;

    JanelaGrade() {
        naturezas.setMemory();
        naturezas.addField({QStringLiteral("CDNATUREZA"), ColumnType::Text, 2});
        naturezas.addField({QStringLiteral("DSNATUREZA"), ColumnType::Text, 55});
        naturezas.createDataSet();
        for (const auto& [cd, ds_] : {std::pair{"01", "Compra"}, std::pair{"99", "Outras"}}) {
            naturezas.append();
            naturezas.field(QStringLiteral("CDNATUREZA")).setValue(QString::fromLatin1(cd));
            naturezas.field(QStringLiteral("DSNATUREZA")).setValue(QString::fromLatin1(ds_));
            naturezas.post();
        }

        ds.setMemory();
        ds.addField({QStringLiteral("NRORDEM"), ColumnType::Integer}).setLabel(QStringLiteral("Ordem"));
        ds.addField({QStringLiteral("DSNOME"), ColumnType::Text, 20}).setLabel(QStringLiteral("Nome"));
        FieldDef valor(QStringLiteral("VLCREDITO"), ColumnType::Amount);
        valor.label = QStringLiteral("Vlr Crédito");
        valor.displayFormat = QStringLiteral("#,##0.00");
        valor.editFormat = QStringLiteral("0.00");
        valor.onValidate = [this](Field& f) {
            ++validacoes;
            if (f.asFloat() > 1000) throw ErroRegra(QStringLiteral("Valor acima do limite.") + sufixo);
        };
        ds.addField(valor);
        ds.addField({QStringLiteral("CDNATUREZA"), ColumnType::Text, 2}).setVisible(false);
        FieldDef natureza(QStringLiteral("Natureza"), ColumnType::Text, 55, FieldKind::Lookup);
        natureza.lookupDataset = &naturezas;
        natureza.keyFields = QStringLiteral("CDNATUREZA");
        natureza.lookupResultField = QStringLiteral("DSNATUREZA");
        ds.addField(natureza);
        ds.addField({QStringLiteral("NRPROCESSO"), ColumnType::Text, 10})
            .setLabel(QStringLiteral("Nr Processo"));
        ds.createDataSet();
        {
            Dataset::BatchGuard lote(ds, 1);
            int ordem = 0;
            for (const char* nome : {"Ana", "Bia", "Caio"}) {
                ds.append();
                ds.field(QStringLiteral("NRORDEM")).setValue(++ordem);
                ds.field(QStringLiteral("DSNOME")).setValue(QString::fromLatin1(nome));
                ds.field(QStringLiteral("VLCREDITO")).setValue(10.0);
                ds.post();
            }
        }
        ds.onNewRecord = [](Dataset& d) { d.field(QStringLiteral("NRORDEM")).setValue(d.recordCount()); };
        ds.first();

        GridColumn cOrdem{QStringLiteral("NRORDEM")};
        cOrdem.readOnly = true;
        cOrdem.color = QColor(192, 192, 192);
        GridColumn cNome{QStringLiteral("DSNOME")};
        cNome.helpTopic = 10002;
        GridColumn cValor{QStringLiteral("VLCREDITO")};
        GridColumn cNatureza{QStringLiteral("Natureza")};
        cNatureza.dropDownRows = 4;
        GridColumn cProcesso{QStringLiteral("NRPROCESSO")};
        cProcesso.onEditButton = [this] {
            ++botao;
            ds.field(QStringLiteral("NRPROCESSO")).setValue(QStringLiteral("P-%1").arg(botao));
        };
        grade->setObjectName(QStringLiteral("dbg_Linhas"));
        grade->setDataset(&ds, {cOrdem, cNome, cValor, cNatureza, cProcesso});
        grade->setHelpTopic(10012);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(grade);
        layout->addWidget(outro);
        w.resize(700, 300);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grade->setFocus();
    }
    void vai(int linha, int coluna) {
        grade->setFocus();
        QTRY_VERIFY(grade->hasFocus());
        grade->setCurrentIndex(grade->model()->index(linha, coluna));
        QTRY_COMPARE(ds.currentRow(), linha);
    }
    // Types as a user would: the first key opens the cell editor, the rest go to it.
    void digita(const QString& texto) {
        for (const QChar c : texto)
            QTest::keyClick(alvo(), c.toLatin1());
    }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(alvo(), k, m); }
    QWidget* alvo() const { return QApplication::focusWidget() ? QApplication::focusWidget() : grade; }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    double valor(int linha) const {
        return ds.valueAt(linha, ds.fieldIndex(QStringLiteral("VLCREDITO"))).toDouble();
    }
};

// A grid between two buttons, as in a window: a code, a description that cannot be
// typed into (a lookup's text, a unit) and an amount.
struct JanelaTab {
    Dataset ds;
    QWidget w;
    QPushButton* antes = new QPushButton(QStringLiteral("Antes"), &w);
    DataGrid* grade = new DataGrid(&w);
    QPushButton* depois = new QPushButton(QStringLiteral("Depois"), &w);

    explicit JanelaTab(bool edita) {
        ds.setMemory();
        ds.addField({QStringLiteral("CDCODIGO"), ColumnType::Text, 4}).setLabel(QStringLiteral("Código"));
        ds.addField({QStringLiteral("DSUNIDADE"), ColumnType::Text, 10}).setLabel(QStringLiteral("Unidade"));
        ds.addField({QStringLiteral("NRVOLUME"), ColumnType::Text, 10}).setLabel(QStringLiteral("Volume"));
        ds.createDataSet();
        for (const char* codigo : {"A1", "B2"}) {
            ds.append();
            ds.field(QStringLiteral("CDCODIGO")).setValue(QString::fromLatin1(codigo));
            ds.field(QStringLiteral("DSUNIDADE")).setValue(QStringLiteral("Litro"));
            ds.post();
        }
        ds.first();
        DataGrid::Options o;
        o.editing = edita;
        o.insert = edita;
        o.remove = edita;
        o.tabs = edita;
        grade->setOptions(o);
        GridColumn unidade(QStringLiteral("DSUNIDADE"));
        unidade.readOnly = true;
        grade->setDataset(
            &ds, {GridColumn(QStringLiteral("CDCODIGO")), unidade, GridColumn(QStringLiteral("NRVOLUME"))});
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(antes);
        layout->addWidget(grade);
        layout->addWidget(depois);
        w.resize(500, 300);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grade->setFocus();
        QTRY_VERIFY(grade->hasFocus());
    }
    QWidget* foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(foco() ? foco() : grade, k, m);
    }
    QString volume(int linha) const { return ds.valueAt(linha, QStringLiteral("NRVOLUME")).toString(); }
};

// Injunctions as their window keeps them: a number, an optional date whose mask
// requires the year ("!99/99/0000;1;_"), read by its own handler, and a note.
struct JanelaDatas {
    Dataset ds;
    QWidget w;
    DataGrid* grade = new DataGrid(&w);
    QLineEdit* outro = new QLineEdit(&w);

    JanelaDatas() {
        ds.setMemory();
        ds.addField({QStringLiteral("NRLIMINAR"), ColumnType::Text, 12}).setLabel(QStringLiteral("Número"));
        FieldDef data(QStringLiteral("DTCASSACAO"), ColumnType::Date);
        data.label = QStringLiteral("Data Cassação");
        data.displayFormat = QStringLiteral("dd/MM/yyyy");
        data.editMask = QStringLiteral("!99/99/0000;1;_");
        data.onSetText = [](Field& f, const QString& t) {
            if (t.trimmed().isEmpty() || !t.contains(QRegularExpression(QStringLiteral("\\d")))) {
                f.clear();
                return;
            }
            auto parte = [&](int inicio, int tamanho) {
                return (QStringLiteral("0") + t.mid(inicio, tamanho).trimmed()).toInt();
            };
            const QDate d(parte(6, 4), parte(3, 2), parte(0, 2));
            if (!d.isValid() || t.mid(6, 4).trimmed().isEmpty())
                throw ErroRegra(QStringLiteral("Data inválida."));
            f.setValue(d);
        };
        ds.addField(data);
        ds.addField({QStringLiteral("DSOBSERV"), ColumnType::Text, 200})
            .setLabel(QStringLiteral("Observações"));
        ds.createDataSet();
        for (const char* numero : {"L-1", "L-2", "L-3"}) {
            ds.append();
            ds.field(QStringLiteral("NRLIMINAR")).setValue(QString::fromLatin1(numero));
            ds.post();
        }
        ds.first();
        grade->setDataset(&ds);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(grade);
        layout->addWidget(outro);
        w.resize(600, 300);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    QWidget* alvo() const { return QApplication::focusWidget() ? QApplication::focusWidget() : grade; }
    QLineEdit* editor() const {
        auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return e && grade->isAncestorOf(e) ? e : nullptr;
    }
    // Opens the date cell of a row, as a user starting to type in it: a new row is
    // inserted there and its number typed first, the date cell reached with Tab.
    void abreData(int linha, bool nova) {
        grade->setFocus();
        QTRY_VERIFY(grade->hasFocus());
        grade->setCurrentIndex(grade->model()->index(linha, 0));
        QTRY_COMPARE(ds.currentRow(), linha);
        QApplication::processEvents(); // the grid settles on the row, as between two keys
        if (nova) {
            QTest::keyClick(grade, Qt::Key_Insert);
            QCOMPARE(ds.state(), Dataset::State::Insert);
            for (const char c : {'L', '-', '9'})
                QTest::keyClick(alvo(), c);
            QTest::keyClick(alvo(), Qt::Key_Tab);
        } else {
            grade->setCurrentIndex(grade->model()->index(linha, 1));
            QTest::keyClick(grade, Qt::Key_F2);
        }
        QTRY_VERIFY(editor());
        QCOMPARE(grade->currentIndex(), grade->model()->index(linha, 1));
        QCOMPARE(editor()->displayText(), QStringLiteral("__/__/____"));
    }
    // The date a row shows ("" when it holds none).
    QString data(const QString& numero) const {
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.valueAt(r, QStringLiteral("NRLIMINAR")).toString() == numero)
                return ds.displayTextAt(r, ds.fieldIndex(QStringLiteral("DTCASSACAO")));
        return QStringLiteral("sem a linha %1").arg(numero);
    }
};

// Lines with a situation code shown as its description (a display handler), a
// rate looked up by its code (a lookup) and an amount: three columns whose widths
// come from the texts their rows show. The display handlers note every row whose
// text they format.
struct LinhasComTextos {
    Dataset aliquotas;
    Dataset ds;
    QSet<int> formatadas; // NRLINHA of the rows formatted since last cleared
    explicit LinhasComTextos(int linhas) {
        aliquotas.setMemory();
        aliquotas.addField({QStringLiteral("CDALIQ"), ColumnType::Integer});
        FieldDef taxa(QStringLiteral("VLALIQ"), ColumnType::Amount);
        taxa.displayFormat = QStringLiteral("#,##0.00");
        aliquotas.addField(taxa);
        aliquotas.createDataSet();
        for (const auto& [cd, vl] : {std::pair{1, 7.0}, std::pair{2, 12.0}, std::pair{3, 123456789.25}}) {
            aliquotas.append();
            aliquotas.field(QStringLiteral("CDALIQ")).setValue(cd);
            aliquotas.field(QStringLiteral("VLALIQ")).setValue(vl);
            aliquotas.post();
        }
        ds.setMemory();
        ds.addField({QStringLiteral("NRLINHA"), ColumnType::Integer}).setLabel(QStringLiteral("N"));
        auto anota = [this](Field& f) {
            formatadas.insert(f.dataset().field(QStringLiteral("NRLINHA")).asInteger());
        };
        FieldDef situacao(QStringLiteral("CDSIT"), ColumnType::Integer);
        situacao.label = QStringLiteral("S");
        situacao.onGetText = [anota](Field& f, QString& texto, bool exibicao) {
            if (!exibicao) return;
            anota(f);
            texto = f.asInteger() == 9 ? QStringLiteral("9 - Extemporânea, com crédito do imposto")
                                       : QStringLiteral("%1 - Normal").arg(f.asInteger());
        };
        ds.addField(situacao);
        FieldDef total(QStringLiteral("VLTOTAL"), ColumnType::Amount);
        total.label = QStringLiteral("V");
        total.displayFormat = QStringLiteral("#,##0.00");
        ds.addField(total);
        ds.addField({QStringLiteral("CDALIQ"), ColumnType::Integer}).setVisible(false);
        FieldDef aliquota(QStringLiteral("VLALIQ_LK"), ColumnType::Amount, 0, FieldKind::Lookup);
        aliquota.label = QStringLiteral("A");
        aliquota.displayFormat = QStringLiteral("#,##0.00");
        aliquota.lookupDataset = &aliquotas;
        aliquota.keyFields = QStringLiteral("CDALIQ");
        aliquota.lookupKeyFields = QStringLiteral("CDALIQ");
        aliquota.lookupResultField = QStringLiteral("VLALIQ");
        aliquota.onGetText = [anota](Field& f, QString& texto, bool exibicao) {
            if (exibicao) anota(f);
            (void)texto;
        };
        ds.addField(aliquota);
        ds.createDataSet();
        Dataset::BatchGuard lote(ds, 1);
        for (int i = 0; i < linhas; ++i) {
            ds.append();
            ds.field(QStringLiteral("NRLINHA")).setValue(i);
            poe(QStringLiteral("CDSIT"), false);
            poe(QStringLiteral("VLTOTAL"), false);
            poe(QStringLiteral("VLALIQ_LK"), false);
            ds.post();
        }
    }
    // Gives the current row (in edit) a wide or a short text in a column.
    void poe(const QString& coluna, bool largo) {
        if (coluna == QLatin1String("CDSIT"))
            ds.field(coluna).setValue(largo ? 9 : 1);
        else if (coluna == QLatin1String("VLTOTAL"))
            ds.field(coluna).setValue(largo ? 987654321.5 : 3.0);
        else
            ds.field(QStringLiteral("CDALIQ")).setValue(largo ? 3 : 1);
    }
    void mudaLinha(int linha, const QString& coluna, bool largo) {
        ds.setRecNo(linha + 1);
        ds.edit();
        poe(coluna, largo);
        ds.post();
    }
    // Columns asking for less than their texts: each is as wide as they need.
    std::vector<GridColumn> colunas() const {
        return {GridColumn(QStringLiteral("NRLINHA"), QString(), 10),
                GridColumn(QStringLiteral("CDSIT"), QString(), 10),
                GridColumn(QStringLiteral("VLTOTAL"), QString(), 10),
                GridColumn(QStringLiteral("VLALIQ_LK"), QString(), 10)};
    }
};

class TestGrade : public QObject {
    Q_OBJECT

private slots:
    void colunas() {
        JanelaGrade j;
        QAbstractItemModel* m = j.grade->model();
        QCOMPARE(m->columnCount(), 5);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Vlr Crédito"));
        // The titles are on show: the header has the height of a line of text.
        QVERIFY(j.grade->horizontalHeader()->sizeHint().height() >= j.grade->fontMetrics().height());
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("10,00"));
        QCOMPARE(m->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("10,00"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("Bia"));
        QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
        j.vai(0, 1);
        QCOMPARE(j.grade->helpTopic(), 10002);
        j.vai(0, 2);
        QCOMPARE(j.grade->helpTopic(), 10012);
    }

    // A cell typed and the row left with the down arrow: the row is posted.
    void editaEDesce() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.vai(0, 2);
        j.digita(QStringLiteral("12,5"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        j.tecla(Qt::Key_Down);
        QTRY_COMPARE(j.ds.currentRow(), 1);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.valor(0), 12.5);
        QCOMPARE(j.grade->model()->index(0, 2).data().toString(), QStringLiteral("12,50"));
        QCOMPARE(j.grade->currentIndex().row(), 1);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // Esc first closes the cell editor (nothing written), then cancels the row.
    void esc() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.vai(1, 1);
        j.digita(QStringLiteral("Z"));
        QVERIFY(j.editor());
        j.tecla(Qt::Key_Escape);
        QVERIFY(!j.grade->isEditingCell());
        QCOMPARE(j.ds.field(QStringLiteral("DSNOME")).asString(), QStringLiteral("Bia"));
        // Written with Enter, then the row cancelled.
        j.digita(QStringLiteral("Beatriz"));
        j.tecla(Qt::Key_Return); // the view writes the cell once the key is handled
        QTRY_COMPARE(j.ds.field(QStringLiteral("DSNOME")).asString(), QStringLiteral("Beatriz"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        j.tecla(Qt::Key_Escape);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ds.field(QStringLiteral("DSNOME")).asString(), QStringLiteral("Bia"));
        QCOMPARE(j.grade->model()->index(1, 1).data().toString(), QStringLiteral("Bia"));
    }

    // A refused cell: one message, the editor stays open with the typed text, the
    // grid stays on the row; Esc twice leaves everything as stored.
    void celulaRecusada() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.vai(0, 2);
        j.digita(QStringLiteral("5000"));
        j.validacoes = 0;
        j.tecla(Qt::Key_Down);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Valor acima do limite.") + sufixo});
        QCOMPARE(j.validacoes, 1);
        QTRY_VERIFY(j.editor());
        QCOMPARE(j.editor()->text(), QStringLiteral("5000"));
        QTRY_COMPARE(j.grade->currentIndex().row(), 0);
        QCOMPARE(j.ds.currentRow(), 0);
        QCOMPARE(j.valor(0), 10.0);
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        j.tecla(Qt::Key_Escape);
        QTRY_VERIFY(!j.grade->isEditingCell());
        j.tecla(Qt::Key_Escape);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.valor(0), 10.0);
    }

    // A real box takes the focus from the editor while the cell is written; that
    // must not write the cell a second time nor close the editor.
    void mensagemNaoReentra() {
        auto dubla = std::make_unique<MensagensQueTiramFoco>();
        MensagensQueTiramFoco* m = dubla.get();
        auto anterior = Mensagens::instala(std::move(dubla));
        {
            JanelaGrade j;
            m->alvo = j.outro;
            j.vai(0, 2);
            j.digita(QStringLiteral("2000"));
            QLineEdit* ed = j.editor();
            QVERIFY(ed);
            j.validacoes = 0;
            j.tecla(Qt::Key_Return);
            QTRY_COMPARE(m->textos.size(), 1);
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            QCOMPARE(m->textos.size(), 1);
            QCOMPARE(j.validacoes, 1);
            QTRY_VERIFY(ed->hasFocus());
            QCOMPARE(ed->text(), QStringLiteral("2000"));
            QCOMPARE(j.valor(0), 10.0);
        }
        Mensagens::instala(std::move(anterior));
    }

    // A row whose post is refused keeps the grid on it, in edit.
    void postRecusado() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.ds.beforePost = [](Dataset& d) {
            if (d.field(QStringLiteral("DSNOME")).isNull())
                throw ErroRegra(QStringLiteral("O campo Nome deve ser preenchido.") + sufixo);
        };
        j.vai(2, 1);
        j.tecla(Qt::Key_Delete); // opens nothing: Delete alone is no typing
        j.digita(QStringLiteral("X"));
        j.editor()->clear();
        j.tecla(Qt::Key_Up);
        QCOMPARE(roteiro->ultimo(), QStringLiteral("O campo Nome deve ser preenchido.") + sufixo);
        QTRY_COMPARE(j.grade->currentIndex().row(), 2);
        QCOMPARE(j.ds.currentRow(), 2);
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        j.tecla(Qt::Key_Escape);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ds.field(QStringLiteral("DSNOME")).asString(), QStringLiteral("Caio"));
    }

    // Insert, the down arrow on the last row, and Ctrl+Delete with the question
    // answered "Não" and "Sim".
    void insereEApaga() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.vai(1, 1);
        j.tecla(Qt::Key_Insert);
        QCOMPARE(j.ds.state(), Dataset::State::Insert);
        QCOMPARE(j.grade->model()->rowCount(), 4);
        QTRY_COMPARE(j.grade->currentIndex().row(), 1);
        // Left untouched, the new row goes away.
        j.tecla(Qt::Key_Down);
        QTRY_COMPARE(j.grade->model()->rowCount(), 3);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        // So does one left behind when the grid is left.
        j.tecla(Qt::Key_Insert);
        QCOMPARE(j.ds.recordCount(), 4);
        j.outro->setFocus();
        QTRY_COMPARE(j.ds.recordCount(), 3);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);

        j.vai(2, 1);
        j.tecla(Qt::Key_Down);
        QCOMPARE(j.ds.state(), Dataset::State::Insert);
        QCOMPARE(j.ds.recordCount(), 4);
        QTRY_COMPARE(j.grade->currentIndex().row(), 3);
        j.tecla(Qt::Key_Down); // an untouched new row is not followed by another
        QCOMPARE(j.ds.recordCount(), 4);
        j.digita(QStringLiteral("Davi"));
        j.tecla(Qt::Key_Up);
        QTRY_COMPARE(j.ds.currentRow(), 2);
        QCOMPARE(j.ds.recordCount(), 4);
        QCOMPARE(j.ds.displayTextAt(3, j.ds.fieldIndex(QStringLiteral("DSNOME"))), QStringLiteral("Davi"));

        roteiro->responde(Mensagens::Resposta::Nao);
        j.tecla(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(roteiro->ultimo(), QStringLiteral("Excluir o registro?"));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
        QCOMPARE(j.ds.recordCount(), 4);
        roteiro->responde(Mensagens::Resposta::Sim);
        j.tecla(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(j.ds.recordCount(), 3);
        QCOMPARE(j.grade->model()->rowCount(), 3);
        QCOMPARE(j.ds.displayTextAt(2, j.ds.fieldIndex(QStringLiteral("DSNOME"))), QStringLiteral("Davi"));
        QCOMPARE(roteiro->respostasPendentes(), 0);

        // Without the options nothing is added or removed.
        DataGrid::Options o;
        o.insert = false;
        o.remove = false;
        j.grade->setOptions(o);
        j.tecla(Qt::Key_Insert);
        j.tecla(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(j.ds.recordCount(), 3);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
    }

    // Cells coloured and locked row by row; key hooks swallow keys in the editor.
    void celulasEHooks() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.grade->setCellColor([](const Field& f) {
            return f.dataset().field(QStringLiteral("NRORDEM")).asInteger() == 2 &&
                           f.name() == QLatin1String("VLCREDITO")
                       ? QColor(128, 128, 128)
                       : QColor();
        });
        j.grade->setCellEditable([](const Field& f) {
            return !(f.dataset().field(QStringLiteral("NRORDEM")).asInteger() == 2 &&
                     f.name() == QLatin1String("VLCREDITO"));
        });
        QAbstractItemModel* m = j.grade->model();
        QCOMPARE(m->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(!m->index(0, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(!(m->flags(m->index(1, 2)) & Qt::ItemIsEditable));
        j.vai(1, 2);
        j.digita(QStringLiteral("7"));
        QCOMPARE(j.ds.state(), Dataset::State::Browse);

        // Digits swallowed in the value column, letters pass.
        j.grade->onKey = [&j](QKeyEvent& e) {
            return j.grade->selectedField()->name() == QLatin1String("VLCREDITO") && !e.text().isEmpty() &&
                   e.text()[0].isDigit();
        };
        j.vai(0, 2);
        QTest::keyClick(j.grade, Qt::Key_F2);
        QVERIFY(j.editor());
        j.editor()->clear();
        j.digita(QStringLiteral("12"));
        QCOMPARE(j.editor()->text(), QString());
        j.tecla(Qt::Key_Escape);
        j.tecla(Qt::Key_Escape);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
    }

    // A lookup column offers the other table's values and stores the key; an
    // edit-button column runs its handler.
    void consultaEBotao() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        j.vai(0, 3);
        QTest::keyClick(j.grade, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(combo);
        QCOMPARE(combo->maxVisibleItems(), 4);
        QCOMPARE(combo->findText(QStringLiteral("Outras")), 2);
        combo->setCurrentIndex(2);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(j.ds.field(QStringLiteral("CDNATUREZA")).asString(), QStringLiteral("99"));
        QCOMPARE(j.grade->model()->index(0, 3).data().toString(), QStringLiteral("Outras"));

        j.vai(0, 4);
        QTest::keyClick(j.grade, Qt::Key_F2);
        QLineEdit* ed = j.editor();
        QVERIFY(ed);
        auto* botao = ed->findChild<QAction*>(QStringLiteral("botaoEdicao"));
        QVERIFY(botao);
        botao->trigger();
        QCOMPARE(j.botao, 1);
        QCOMPARE(ed->text(), QStringLiteral("P-1"));
        j.tecla(Qt::Key_Down);
        QTRY_COMPARE(j.ds.currentRow(), 1);
        QCOMPARE(j.ds.displayTextAt(0, j.ds.fieldIndex(QStringLiteral("NRPROCESSO"))), QStringLiteral("P-1"));
        QCOMPARE(j.ds.displayTextAt(0, j.ds.fieldIndex(QStringLiteral("CDNATUREZA"))), QStringLiteral("99"));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // Over a table: a typed value and a new row reach the database when the row is
    // left; the reference column is typed month/year through its mask and stored
    // year and month, its handler reading the blanks the user left.
    void gravaNaTabela() {
        RoteiroInstalado roteiro;
        AmbienteTeste amb;
        QVERIFY(amb.valido());
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200601")}, {QStringLiteral("VLUFIR"), 1.5}});
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200602")}, {QStringLiteral("VLUFIR"), 1.75}});
        Dataset ufir;
        ufir.setDatabase(amb.db());
        ufir.setTableName(QStringLiteral("UFIR"));
        Field& ref = ufir.field(QStringLiteral("AAMMREF"));
        ref.setEditMask(QStringLiteral("!99/9999;1;_")).setLabel(QStringLiteral("Data"));
        ref.def().onGetText = [](Field& f, QString& texto, bool) {
            const QString v = f.asString();
            texto = v.isEmpty() ? QString() : v.mid(4, 2) + QLatin1Char('/') + v.left(4);
        };
        ref.def().onSetText = [](Field& f, const QString& texto) {
            static const QRegularExpression naoDigito(QStringLiteral("\\D"));
            QString mes = texto.mid(0, 2).remove(naoDigito);
            QString ano = texto.mid(3, 4).remove(naoDigito);
            if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
            if (ano.size() == 2) ano.prepend(QStringLiteral("20"));
            f.setValue(ano + mes);
        };
        ufir.field(QStringLiteral("VLUFIR"))
            .setDisplayFormat(QStringLiteral("#0.0000"))
            .setLabel(QStringLiteral("Valor"));
        ufir.setDuplicateKeyMessage(QStringLiteral("Já existe uma VRTE com esta referência!"));
        ufir.open();

        QWidget w;
        auto* grade = new DataGrid(&w);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(grade);
        grade->setDataset(&ufir);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grade->setFocus();
        QTRY_VERIFY(grade->hasFocus());
        auto alvo = [&]() -> QWidget* {
            return QApplication::focusWidget() ? QApplication::focusWidget() : grade;
        };
        auto digita = [&](const QString& texto) {
            for (const QChar c : texto)
                QTest::keyClick(alvo(), c.toLatin1());
        };
        auto lido = [&](const QString& ref_) {
            QSqlQuery q(amb.db());
            q.prepare(QStringLiteral("SELECT VLUFIR FROM UFIR WHERE AAMMREF = ?"));
            q.addBindValue(ref_);
            return q.exec() && q.next() ? q.value(0) : QVariant();
        };
        QCOMPARE(grade->model()->index(0, 0).data().toString(), QStringLiteral("01/2006"));
        QCOMPARE(grade->model()->index(1, 1).data().toString(), QStringLiteral("1,7500"));

        grade->setCurrentIndex(grade->model()->index(0, 1));
        digita(QStringLiteral("2,25"));
        QCOMPARE(lido(QStringLiteral("200601")).toDouble(), 1.5);
        QTest::keyClick(alvo(), Qt::Key_Down);
        QTRY_COMPARE(ufir.currentRow(), 1);
        QCOMPARE(lido(QStringLiteral("200601")).toDouble(), 2.25);

        // A new row: month 3 typed alone, the cursor moved on, year 06.
        QTest::keyClick(alvo(), Qt::Key_Down);
        QCOMPARE(ufir.state(), Dataset::State::Insert);
        QTRY_COMPARE(grade->currentIndex().row(), 2);
        grade->setCurrentIndex(grade->model()->index(2, 0));
        QTest::keyClick(alvo(), Qt::Key_3);
        QTest::keyClick(alvo(), Qt::Key_Right);
        digita(QStringLiteral("06"));
        QCOMPARE(qobject_cast<MaskedEdit*>(alvo())->textoMascara(), QStringLiteral("3 /06  "));
        QTest::keyClick(alvo(), Qt::Key_Tab);
        QTRY_COMPARE(ufir.field(QStringLiteral("AAMMREF")).asString(), QStringLiteral("200603"));
        digita(QStringLiteral("2"));
        QTest::keyClick(alvo(), Qt::Key_Up);
        QTRY_COMPARE(ufir.state(), Dataset::State::Browse);
        QCOMPARE(lido(QStringLiteral("200603")).toDouble(), 2.0);
        QCOMPARE(amb.conta(QStringLiteral("UFIR")), 3);
        QVERIFY(roteiro->exibidas().isEmpty());

        // A duplicate reference is refused by the table's own message; the row
        // stays in insert until Esc withdraws it.
        ufir.last();
        QTRY_COMPARE(grade->currentIndex().row(), 2);
        QTest::keyClick(alvo(), Qt::Key_Down);
        QTRY_COMPARE(grade->currentIndex().row(), 3);
        grade->setCurrentIndex(grade->model()->index(3, 0));
        digita(QStringLiteral("012006"));
        QTest::keyClick(alvo(), Qt::Key_Up);
        QCOMPARE(roteiro->ultimo(), QStringLiteral("Já existe uma VRTE com esta referência!"));
        QCOMPARE(ufir.state(), Dataset::State::Insert);
        QTRY_COMPARE(grade->currentIndex().row(), 3);
        QTest::keyClick(alvo(), Qt::Key_Escape);
        QCOMPARE(ufir.recordCount(), 3);
        QCOMPARE(amb.conta(QStringLiteral("UFIR")), 3);
        QCOMPARE(lido(QStringLiteral("200601")).toDouble(), 2.25);
    }

    // A cell editor is the masked edit: a triple click in a partly filled cell
    // selects all of it, and the number typed next replaces it whole.
    void cliqueTriploNaCelulaMascarada() {
        RoteiroInstalado roteiro;
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("CNPJ"), ColumnType::Text, 14})
            .setEditMask(QStringLiteral("99.999.999/9999-99;0;_"));
        ds.createDataSet();
        ds.append();
        ds.field(QStringLiteral("CNPJ")).setValue(QStringLiteral("11222"));
        ds.post();
        QWidget w;
        auto* grade = new DataGrid(&w);
        (new QVBoxLayout(&w))->addWidget(grade);
        grade->setDataset(&ds);
        grade->setColumnWidth(QStringLiteral("CNPJ"), 250);
        w.resize(400, 200);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* ed = JanelaTeste::abreCelula(*grade, 0, 0);
        QVERIFY(ed);
        QCOMPARE(ed->displayText(), QStringLiteral("11.222.___/____-__"));
        clicaVariasVezesNoCampo(*ed, 3, 15);
        QCOMPARE(ed->selectedText(), ed->displayText());
        QTest::keyClicks(ed, QStringLiteral("99888777000155"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(!grade->isEditingCell());
        QCOMPARE(ds.field(QStringLiteral("CNPJ")).asString(), QStringLiteral("99888777000155"));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A query shown before it opens: its columns come with the rows, read-only.
    void consultaAbertaDepois() {
        AmbienteTeste amb;
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200601")}, {QStringLiteral("VLUFIR"), 1.5}});
        Dataset q;
        q.setDatabase(amb.db());
        q.setSql(QStringLiteral("SELECT AAMMREF, VLUFIR FROM UFIR"));
        DataGrid grade;
        grade.setDataset(&q);
        QCOMPARE(grade.model()->columnCount(), 0);
        q.open();
        QCOMPARE(grade.model()->columnCount(), 2);
        QCOMPARE(grade.model()->rowCount(), 1);
        QVERIFY(grade.columnWidth(1) > 0);
        QVERIFY(!(grade.model()->flags(grade.model()->index(0, 1)) & Qt::ItemIsEditable));
        q.close();
        QCOMPARE(grade.model()->rowCount(), 0);
    }

    // The window's handlers for leaving the grid and pressing a mouse button in it:
    // here they post the row, as the credit grids do.
    void saidaEClique() {
        RoteiroInstalado roteiro;
        JanelaGrade j;
        int saidas = 0, cliques = 0;
        j.grade->onExit = [&] {
            ++saidas;
            if (j.ds.isEditing()) j.ds.post();
        };
        j.grade->onMousePress = [&] { ++cliques; };
        j.vai(1, 2);
        j.digita(QStringLiteral("99"));
        QVERIFY(j.editor());
        j.outro->setFocus();
        QTRY_COMPARE(saidas, 1);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.valor(1), 99.0);

        // A refused cell does not leave the grid.
        j.vai(1, 2);
        j.digita(QStringLiteral("5000"));
        j.outro->setFocus();
        QCOMPARE(roteiro->textos().size(), 1);
        QTRY_VERIFY(j.editor());
        QCOMPARE(saidas, 1);
        j.tecla(Qt::Key_Escape);
        j.tecla(Qt::Key_Escape);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);

        const QRect celula = j.grade->visualRect(j.grade->model()->index(0, 1));
        QTest::mouseClick(j.grade->viewport(), Qt::LeftButton, {}, celula.center());
        QCOMPARE(cliques, 1);
        QCOMPARE(j.ds.currentRow(), 0);
    }

    // The view gets each model in one step, from none or from the model of another
    // dataset, and a grid freed with its model in place lets go of it.
    void modeloDeUmaVez() {
        struct GradeContada : DataGrid {
            int modelos = 0;
            void setModel(QAbstractItemModel* modelo) override {
                ++modelos;
                DataGrid::setModel(modelo);
            }
        };
        JanelaGrade j;
        auto grade = std::make_unique<GradeContada>();
        grade->setDataset(&j.ds);
        QCOMPARE(grade->modelos, 1);
        QCOMPARE(grade->model(), grade->datasetModel());
        QCOMPARE(grade->model()->rowCount(), 3);
        grade->setDataset(&j.naturezas);
        QCOMPARE(grade->modelos, 2);
        QCOMPARE(grade->model(), grade->datasetModel());
        QCOMPARE(grade->model()->rowCount(), 2);
        QCOMPARE(grade->model()->index(1, 0).data().toString(), QStringLiteral("99"));
        grade->setDataset(nullptr);
        QCOMPARE(grade->modelos, 3);
        QVERIFY(!grade->datasetModel());
        grade->setDataset(&j.ds);
        grade->show();
        grade->repaint();
        grade.reset();
        // The dataset outlives the grid and is still shown by the window's own grid.
        QCOMPARE(j.grade->model()->rowCount(), 3);
        j.ds.last();
        QTRY_COMPARE(j.grade->currentIndex().row(), 2);
    }

    // The "…" button opens a real modal window that takes the focus and closes
    // itself: the grid survives it, the editor keeps what was typed (Cancelar) or
    // shows what was chosen (OK), the row stays in edit with its other typed cell,
    // and the focus is back in the cell.
    void botaoComJanelaModalReal_data() {
        QTest::addColumn<bool>("aceita");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancelar") << false;
    }
    void botaoComJanelaModalReal() {
        QFETCH(bool, aceita);
        JanelaGrade j;
        int janelas = 0;
        j.grade->column(QStringLiteral("NRPROCESSO")).onEditButton = [&] {
            ++janelas;
            QDialog d(j.grade);
            auto* numero = new QLineEdit(&d);
            numero->setObjectName(QStringLiteral("numero"));
            auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
            connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
            connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
            (new QVBoxLayout(&d))->addWidget(numero);
            d.layout()->addWidget(botoes);
            if (executaModal(d) != QDialog::Accepted) return;
            j.ds.field(QStringLiteral("NRPROCESSO")).setValue(numero->text());
        };
        RespondeDialogoReal resposta(aceita, [](QDialog& d) {
            QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("numero")), QStringLiteral("P-77"));
        });
        j.vai(0, 1);
        j.digita(QStringLiteral("Zeca"));
        j.tecla(Qt::Key_Tab);
        j.tecla(Qt::Key_Tab);
        j.tecla(Qt::Key_Tab);
        QCOMPARE(j.grade->currentIndex().column(), 4);
        j.digita(QStringLiteral("AB"));
        QLineEdit* ed = j.editor();
        QVERIFY(ed);
        QCOMPARE(ed->text(), QStringLiteral("AB"));
        QToolButton* botao = botaoDaAcao(*ed, QStringLiteral("botaoEdicao"));
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(janelas, 1);
        QCOMPARE(resposta.classes, QStringList{QStringLiteral("QDialog")});
        // The same editor, still open, with the focus back in it once the window is
        // active again (a window manager gives it back to the window under the dialog).
        QVERIFY(j.grade->isEditingCell());
        QCOMPARE(j.w.focusWidget(), static_cast<QWidget*>(ed));
        QApplication::setActiveWindow(&j.w);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QCOMPARE(ed->text(), aceita ? QStringLiteral("P-77") : QStringLiteral("AB"));
        QVERIFY(j.ds.isEditing());
        QCOMPARE(j.ds.field(QStringLiteral("DSNOME")).asString(), QStringLiteral("Zeca"));
        QCOMPARE(j.ds.field(QStringLiteral("NRPROCESSO")).asString(),
                 aceita ? QStringLiteral("P-77") : QString());
        QCOMPARE(j.ds.valueAt(0, j.ds.fieldIndex(QStringLiteral("DSNOME"))).toString(),
                 QStringLiteral("Zeca"));
        // Nothing stored behind the person's back: the row is posted when left.
        j.tecla(Qt::Key_Down);
        QTRY_COMPARE(j.ds.currentRow(), 1);
        QCOMPARE(j.ds.displayTextAt(0, j.ds.fieldIndex(QStringLiteral("NRPROCESSO"))),
                 aceita ? QStringLiteral("P-77") : QStringLiteral("AB"));
        QCOMPARE(j.ds.displayTextAt(0, j.ds.fieldIndex(QStringLiteral("DSNOME"))), QStringLiteral("Zeca"));
    }

    // A text longer than its column is cut by characters: the cell shows as much
    // as fits, up to its right edge, not only the words that fit whole.
    void textoLongoCortadoPorCaracteres() {
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("DSNOME"), ColumnType::Text, 60}).setLabel(QStringLiteral("Nome"));
        ds.addField({QStringLiteral("NRORDEM"), ColumnType::Integer}).setLabel(QStringLiteral("Ordem"));
        ds.createDataSet();
        for (const char* t : {"Outro Estabelecimento Seu", "Devolução de crédito recebido"}) {
            ds.append();
            ds.field(QStringLiteral("DSNOME")).setValue(QString::fromUtf8(t));
            ds.post();
        }
        QWidget w;
        auto* grade = new DataGrid(&w);
        grade->setDataset(&ds, {GridColumn(QStringLiteral("DSNOME"), QStringLiteral("Nome"), 140),
                                GridColumn(QStringLiteral("NRORDEM"))});
        (new QVBoxLayout(&w))->addWidget(grade);
        w.resize(500, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(grade->columnWidth(0), 140);
        // The other row is the current one: these cells keep the grid's colours.
        grade->setCurrentIndex(grade->model()->index(0, 1));
        for (int r : {0, 1}) {
            const QModelIndex celula = grade->model()->index(r, 0);
            if (grade->currentIndex().row() == r) grade->setCurrentIndex(grade->model()->index(1 - r, 1));
            const int fim = fimDoTexto(*grade, celula);
            const int folga = 2 * grade->fontMetrics().horizontalAdvance(QLatin1Char('M'));
            QVERIFY2(fim >= grade->columnWidth(0) - folga,
                     qPrintable(QStringLiteral("linha %1: texto até %2 de %3")
                                    .arg(r)
                                    .arg(fim)
                                    .arg(grade->columnWidth(0))));
        }
    }

    // The row indicator keeps one width in and out of edit: the grid does not move.
    void indicadorDeLargura() {
        JanelaGrade j;
        j.vai(0, 1);
        QHeaderView* h = j.grade->verticalHeader();
        const int largura = h->width();
        const int x = j.grade->viewport()->x();
        QVERIFY(largura > 0);
        QCOMPARE(j.grade->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("▶"));
        j.digita(QStringLiteral("Z"));
        QVERIFY(j.ds.isEditing());
        QTRY_COMPARE(j.grade->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
        QApplication::processEvents();
        QCOMPARE(h->width(), largura);
        QCOMPARE(j.grade->viewport()->x(), x);
        j.tecla(Qt::Key_Escape);
        j.tecla(Qt::Key_Escape);
        QTRY_VERIFY(!j.ds.isEditing());
        j.tecla(Qt::Key_Insert);
        QTRY_COMPARE(j.ds.state(), Dataset::State::Insert);
        QApplication::processEvents();
        QCOMPARE(h->width(), largura);
        QCOMPARE(j.grade->viewport()->x(), x);
    }

    // A cell with a "…" button is wide enough, while edited, for what is typed and
    // the button: the button covers none of the text.
    void botaoNaoCobreOTexto() {
        JanelaGrade j;
        j.grade->setColumnWidth(QStringLiteral("NRPROCESSO"), 20);
        j.vai(0, 4);
        j.digita(QStringLiteral("WWWWWWWWWW"));
        QLineEdit* ed = j.editor();
        QVERIFY(ed);
        QCOMPARE(ed->text(), QStringLiteral("WWWWWWWWWW"));
        QApplication::processEvents();
        QToolButton* botao = botaoDaAcao(*ed, QStringLiteral("botaoEdicao"));
        QVERIFY(botao && botao->isVisible());
        ed->end(false);
        const int texto = ed->fontMetrics().horizontalAdvance(ed->text());
        const int cursor = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The whole text between the editor's left edge and the button.
        QVERIFY2(cursor - texto >= 0,
                 qPrintable(QStringLiteral("cursor %1, texto %2").arg(cursor).arg(texto)));
        QVERIFY(cursor <= botao->geometry().left());
    }

    // A column of amounts is as wide as its widest value, wherever that row is: one
    // beyond the thousandth row shows whole too.
    void valorAlemDaMilesimaLinha() {
        Dataset ds;
        ds.setMemory();
        FieldDef valor(QStringLiteral("VALOR"), ColumnType::Amount);
        valor.label = QStringLiteral("Valor");
        valor.displayFormat = QStringLiteral("#,##0.00");
        ds.addField(valor);
        ds.createDataSet();
        {
            Dataset::BatchGuard lote(ds, 1);
            for (int i = 0; i < 1500; ++i) {
                ds.append();
                ds.field(QStringLiteral("VALOR")).setValue(i == 1400 ? 123456789.12 : 1.0);
                ds.post();
            }
        }
        ds.first();
        QWidget w;
        auto* grade = new DataGrid(&w);
        grade->setDataset(&ds, {GridColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 40)});
        (new QVBoxLayout(&w))->addWidget(grade);
        w.resize(400, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString texto = QStringLiteral("123.456.789,12");
        QCOMPARE(grade->model()->index(1400, 0).data().toString(), texto);
        // The text and the cell's margins on both sides, and the grid line.
        const int margens =
            2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 1;
        const int precisa = grade->fontMetrics().horizontalAdvance(texto) + margens;
        QTRY_VERIFY2(grade->columnWidth(0) >= precisa,
                     qPrintable(QStringLiteral("%1 < %2").arg(grade->columnWidth(0)).arg(precisa)));
        // The value edited down: the column keeps to what its rows now hold.
        ds.setRecNo(1401);
        ds.edit();
        ds.field(QStringLiteral("VALOR")).setValue(2.0);
        ds.post();
        QTRY_VERIFY(grade->columnWidth(0) < precisa);
    }

    // The grid follows the dataset when code moves it.
    void segueODataset() {
        JanelaGrade j;
        j.vai(0, 1);
        j.ds.last();
        QTRY_COMPARE(j.grade->currentIndex().row(), 2);
        QCOMPARE(j.grade->currentIndex().column(), 1);
    }
    // An optional date left empty lets every key that leaves a cell move on, in a
    // new row as in a stored one, and stores nothing: Tab and Shift+Tab open the
    // next and the previous cell, Enter closes the cell, the arrows change row. The
    // keyboard stays with the grid: what is typed next lands in its cell.
    void dataVaziaDeixaACelula_data() {
        QTest::addColumn<bool>("nova");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("coluna");
        for (const bool nova : {false, true}) {
            const char* qual = nova ? "nova" : "gravada";
            // A new row is inserted before row 1: the rows around it keep their places.
            QTest::addRow("%s, Tab", qual) << nova << int(Qt::Key_Tab) << 1 << 2;
            QTest::addRow("%s, Shift+Tab", qual) << nova << int(Qt::Key_Backtab) << 1 << 0;
            QTest::addRow("%s, Enter", qual) << nova << int(Qt::Key_Return) << 1 << 1;
            QTest::addRow("%s, Enter do teclado numérico", qual) << nova << int(Qt::Key_Enter) << 1 << 1;
            QTest::addRow("%s, seta para baixo", qual) << nova << int(Qt::Key_Down) << 2 << 1;
            QTest::addRow("%s, seta para cima", qual) << nova << int(Qt::Key_Up) << 0 << 1;
        }
    }
    void dataVaziaDeixaACelula() {
        QFETCH(bool, nova);
        QFETCH(int, tecla);
        QFETCH(int, linha);
        QFETCH(int, coluna);
        RoteiroInstalado roteiro;
        JanelaDatas j;
        j.abreData(1, nova);
        const QString numero = nova ? QStringLiteral("L-9") : QStringLiteral("L-2");
        const Qt::KeyboardModifiers mods = tecla == Qt::Key_Backtab ? Qt::ShiftModifier
                                           : tecla == Qt::Key_Enter ? Qt::KeypadModifier
                                                                    : Qt::NoModifier;
        QTest::keyClick(j.alvo(), Qt::Key(tecla), mods);
        QTRY_COMPARE(j.grade->currentIndex(), j.grade->model()->index(linha, coluna));
        QVERIFY(roteiro->exibidas().isEmpty());
        QTRY_VERIFY2(j.grade->hasFocus() || j.editor(),
                     qPrintable(QStringLiteral("foco em %1")
                                    .arg(QApplication::focusWidget()
                                             ? QApplication::focusWidget()->metaObject()->className()
                                             : "nada")));
        QCOMPARE(j.data(numero), QString());
        // An arrow left the row: it is stored, the new one with its number.
        if (linha != 1) {
            QCOMPARE(j.ds.state(), Dataset::State::Browse);
            QCOMPARE(j.ds.recordCount(), nova ? 4 : 3);
        }
        QTest::keyClick(j.alvo(), Qt::Key_7);
        QTRY_VERIFY(j.editor());
        QVERIFY2(j.editor()->displayText().contains(QLatin1Char('7')), qPrintable(j.editor()->displayText()));
        QCOMPARE(j.grade->currentIndex(), j.grade->model()->index(linha, coluna));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A date typed in part is refused by the field with its message, whichever way
    // the cell is left; the editor stays with what was typed and nothing is stored.
    void dataEmParteRecusada_data() {
        QTest::addColumn<int>("tecla"); // 0: the focus goes to another control
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("seta para baixo") << int(Qt::Key_Down);
        QTest::newRow("outro campo") << 0;
    }
    void dataEmParteRecusada() {
        QFETCH(int, tecla);
        RoteiroInstalado roteiro;
        JanelaDatas j;
        j.abreData(1, false);
        QTest::keyClicks(j.editor(), QStringLiteral("12"));
        if (tecla == 0)
            j.outro->setFocus();
        else
            QTest::keyClick(j.alvo(), Qt::Key(tecla),
                            tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_COMPARE(roteiro->textos(), QStringList{QStringLiteral("Data inválida.")});
        QTRY_VERIFY(j.editor());
        QCOMPARE(j.editor()->displayText(), QStringLiteral("12/__/____"));
        QTRY_COMPARE(j.grade->currentIndex(), j.grade->model()->index(1, 1));
        QCOMPARE(j.ds.currentRow(), 1);
        QCOMPARE(j.data(QStringLiteral("L-2")), QString());
        // Typed whole, it is taken.
        j.editor()->selectAll();
        QTest::keyClicks(j.editor(), QStringLiteral("12032007"));
        QTest::keyClick(j.editor(), Qt::Key_Return);
        QTRY_COMPARE(j.data(QStringLiteral("L-2")), QStringLiteral("12/03/2007"));
        QCOMPARE(roteiro->textos().size(), 1);
    }
    // Tab walks the cells that can be typed into: a volume typed after a Tab from the
    // code goes into the volume, not into the unit beside it (which would drop it);
    // from the last cell of a row Tab goes on to the next row's first such cell, and
    // Shift+Tab comes back the same way.
    void tabPassaPelasColunasSemDigitacao() {
        RoteiroInstalado roteiro;
        JanelaTab j(true);
        j.grade->setCurrentIndex(j.grade->model()->index(0, 0));
        j.tecla(Qt::Key_Tab);
        QCOMPARE(j.grade->currentIndex(), j.grade->model()->index(0, 2));
        for (const char c : {'1', '5'})
            j.tecla(Qt::Key(c));
        j.tecla(Qt::Key_Tab);
        QCOMPARE(j.volume(0), QStringLiteral("15"));
        QTRY_COMPARE(j.grade->currentIndex(), j.grade->model()->index(1, 0));
        j.tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(j.grade->currentIndex(), j.grade->model()->index(0, 2));
        j.tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(j.grade->currentIndex(), j.grade->model()->index(0, 0));
        QVERIFY(roteiro->exibidas().isEmpty());
    }
    // A grid does not hold the keyboard: one that only lists lets Tab go to the next
    // control and Shift+Tab to the one before; one where Tab walks the cells lets go
    // with Ctrl+Tab and Ctrl+Shift+Tab, writing the cell being typed first.
    void gradeNaoPrendeOTeclado_data() {
        QTest::addColumn<bool>("edita");
        QTest::addColumn<bool>("digitando");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<bool>("paraDepois");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("lista, Tab") << false << false << int(Qt::Key_Tab) << 0 << true;
        QTest::newRow("lista, Shift+Tab")
            << false << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        QTest::newRow("edição, Ctrl+Tab") << true << false << int(Qt::Key_Tab) << ctrl << true;
        QTest::newRow("edição, Ctrl+Shift+Tab")
            << true << false << int(Qt::Key_Backtab) << ctrlShift << false;
        QTest::newRow("digitando, Ctrl+Tab") << true << true << int(Qt::Key_Tab) << ctrl << true;
        QTest::newRow("digitando, Ctrl+Shift+Tab")
            << true << true << int(Qt::Key_Backtab) << ctrlShift << false;
    }
    void gradeNaoPrendeOTeclado() {
        QFETCH(bool, edita);
        QFETCH(bool, digitando);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(bool, paraDepois);
        RoteiroInstalado roteiro;
        JanelaTab j(edita);
        j.grade->setCurrentIndex(j.grade->model()->index(1, 2));
        if (digitando) {
            j.tecla(Qt::Key_7);
            QVERIFY(j.grade->isEditingCell());
        }
        j.tecla(Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        QTRY_COMPARE(j.foco(), paraDepois ? j.depois : j.antes);
        QVERIFY(!j.grade->isEditingCell());
        QCOMPARE(j.volume(1), digitando ? QStringLiteral("7") : QString());
        // And back into the grid, on the same cell.
        j.tecla(paraDepois ? Qt::Key_Backtab : Qt::Key_Tab, paraDepois ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_COMPARE(j.foco(), j.grade);
        QCOMPARE(j.grade->currentIndex(), j.grade->model()->index(1, 2));
        QVERIFY(roteiro->exibidas().isEmpty());
    }
    // A cell that refused its text keeps the keyboard across a visit to another
    // window: back in the window, what is typed goes into the cell.
    void celulaRecusadaTemOTecladoAoVoltar() {
        RoteiroInstalado roteiro;
        JanelaDatas j;
        j.abreData(1, false);
        QTest::keyClicks(j.editor(), QStringLiteral("12"));
        QTest::keyClick(j.editor(), Qt::Key_Tab);
        QTRY_COMPARE(roteiro->textos(), QStringList{QStringLiteral("Data inválida.")});
        QTRY_VERIFY(j.editor());
        QWidget outra;
        outra.resize(200, 100);
        outra.show();
        QApplication::setActiveWindow(&outra);
        QVERIFY(QTest::qWaitForWindowActive(&outra));
        QApplication::setActiveWindow(&j.w);
        QVERIFY(QTest::qWaitForWindowActive(&j.w));
        QTRY_VERIFY(j.editor());
        QCOMPARE(j.editor()->displayText(), QStringLiteral("12/__/____"));
        QCOMPARE(j.grade->currentIndex(), j.grade->model()->index(1, 1));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("032007"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(j.data(QStringLiteral("L-2")), QStringLiteral("12/03/2007"));
    }
    // Alt and a menu letter only lend the keyboard to the menu bar: the cell being
    // typed stays open, has the keyboard again when the command runs, and a command
    // that writes the row writes what was typed. The grid is not left meanwhile.
    void menuPeloTecladoDevolveACelula() {
        RoteiroInstalado roteiro;
        JanelaDatas j;
        int saidas = 0;
        j.grade->onExit = [&] { ++saidas; };
        auto* barra = new QMenuBar(&j.w);
        j.w.layout()->setMenuBar(barra);
        barra->show();
        QWidget* focoNoComando = nullptr;
        barra->addMenu(QStringLiteral("&Registro"))->addAction(QStringLiteral("&Gravar"), [&] {
            focoNoComando = QApplication::focusWidget();
            j.ds.post();
        });
        j.grade->setFocus();
        j.grade->setCurrentIndex(j.grade->datasetModel()->index(0, 2));
        for (const char c : {'n', 'o', 't', 'a'})
            QTest::keyClick(j.alvo(), c);
        const QPointer<QLineEdit> editor = j.editor();
        QVERIFY(editor);
        QTest::keyClick(j.alvo(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QVERIFY(editor);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_G);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(focoNoComando, editor.data());
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ds.field(QStringLiteral("DSOBSERV")).asString(), QStringLiteral("nota"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(j.grade));
        QCOMPARE(saidas, 0);
        QVERIFY(roteiro->exibidas().isEmpty());

        // Alt, then a click elsewhere instead of a command: the cell is left as on any
        // move of the focus, its text written.
        j.grade->setFocus();
        j.grade->setCurrentIndex(j.grade->datasetModel()->index(1, 2));
        for (const char c : {'o', 'u', 't', 'r', 'a'})
            QTest::keyClick(j.alvo(), c);
        QVERIFY(j.editor());
        QTest::keyClick(j.alvo(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(qobject_cast<QMenuBar*>(QApplication::focusWidget()));
        QTest::mouseClick(j.outro, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(j.outro));
        QCOMPARE(j.ds.currentRow(), 1);
        QCOMPARE(j.ds.field(QStringLiteral("DSOBSERV")).asString(), QStringLiteral("outra"));
        const QList<QLineEdit*> celulas = j.grade->findChildren<QLineEdit*>();
        QVERIFY(std::none_of(celulas.cbegin(), celulas.cend(), [](QLineEdit* e) { return e->isVisible(); }));
        QCOMPARE(saidas, 1);
    }
    // A printable key typed into an empty grid whose dataset takes new rows starts
    // one with what was typed, in its first editable column; a grid that adds no
    // rows (its options, a read-only dataset) and a key that types nothing start none.
    void digitaNaGradeVazia_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("comeca");
        QTest::newRow("letras") << QStringLiteral("letras") << true;
        QTest::newRow("algarismo") << QStringLiteral("algarismo") << true;
        QTest::newRow("sem inserção") << QStringLiteral("sem inserção") << false;
        QTest::newRow("sem edição") << QStringLiteral("sem edição") << false;
        QTest::newRow("somente leitura") << QStringLiteral("somente leitura") << false;
        QTest::newRow("Ctrl+letra") << QStringLiteral("Ctrl+letra") << false;
        QTest::newRow("F5") << QStringLiteral("F5") << false;
    }
    void digitaNaGradeVazia() {
        QFETCH(QString, caso);
        QFETCH(bool, comeca);
        RoteiroInstalado roteiro;
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("NRORDEM"), ColumnType::Integer}).setLabel(QStringLiteral("Ordem"));
        ds.addField({QStringLiteral("DSNOME"), ColumnType::Text, 20}).setLabel(QStringLiteral("Nome"));
        ds.createDataSet();
        ds.onNewRecord = [](Dataset& d) { d.field(QStringLiteral("NRORDEM")).setValue(d.recordCount()); };
        if (caso == QStringLiteral("somente leitura")) ds.setReadOnly(true);
        QWidget w;
        auto* grade = new DataGrid(&w);
        GridColumn ordem{QStringLiteral("NRORDEM")};
        ordem.readOnly = true;
        grade->setDataset(&ds, {ordem, GridColumn(QStringLiteral("DSNOME"))});
        DataGrid::Options o;
        o.insert = caso != QStringLiteral("sem inserção");
        o.editing = caso != QStringLiteral("sem edição");
        grade->setOptions(o);
        (new QVBoxLayout(&w))->addWidget(grade);
        w.resize(400, 200);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grade->setFocus();
        QTRY_VERIFY(grade->hasFocus());
        auto alvo = [&]() -> QWidget* {
            return QApplication::focusWidget() ? QApplication::focusWidget() : grade;
        };
        const QString texto =
            caso == QStringLiteral("algarismo") ? QStringLiteral("7 de Maio") : QStringLiteral("Ana");
        if (caso == QStringLiteral("Ctrl+letra"))
            QTest::keyClick(grade, Qt::Key_A, Qt::ControlModifier);
        else if (caso == QStringLiteral("F5"))
            QTest::keyClick(grade, Qt::Key_F5);
        else
            for (const QChar c : texto)
                QTest::keyClick(alvo(), c.toLatin1());
        if (!comeca) {
            QCOMPARE(ds.recordCount(), 0);
            QCOMPARE(ds.state(), Dataset::State::Browse);
            QVERIFY(!grade->isEditingCell());
            QVERIFY(roteiro->exibidas().isEmpty());
            return;
        }
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(grade->model()->rowCount(), 1);
        QCOMPARE(grade->currentIndex(), grade->model()->index(0, 1));
        auto* ed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(ed && grade->isAncestorOf(ed));
        QCOMPARE(ed->text(), texto);
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_COMPARE(ds.field(QStringLiteral("DSNOME")).asString(), texto);
        QCOMPARE(grade->model()->index(0, 0).data().toString(), QStringLiteral("1"));
        ds.post();
        QCOMPARE(ds.recordCount(), 1);
        QVERIFY(roteiro->exibidas().isEmpty());
        // With a row in it, typing edits the row as before: no second row.
        grade->setCurrentIndex(grade->model()->index(0, 1));
        QTest::keyClick(grade, Qt::Key_B);
        QTRY_VERIFY(grade->isEditingCell());
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.state(), Dataset::State::Edit);
    }

    // A column whose cells show another text than the one stored (a person's kind
    // "F"/"J" shown as "Física"/"Jurídica") fits what it shows: the widest shown text
    // counts wherever its row is, beyond the first rows as in them.
    void colunaCabeOTextoMostrado_data() {
        QTest::addColumn<int>("linhas");
        QTest::newRow("16 linhas") << 16;
        QTest::newRow("17 linhas") << 17;
        QTest::newRow("40 linhas") << 40;
        QTest::newRow("2000 linhas") << 2000;
    }
    void colunaCabeOTextoMostrado() {
        QFETCH(int, linhas);
        Dataset ds;
        ds.setMemory();
        FieldDef tipo(QStringLiteral("TPPESSOA"), ColumnType::Text, 1);
        tipo.label = QStringLiteral("Tipo");
        tipo.onGetText = [](Field& f, QString& texto, bool) {
            const QString v = f.asString();
            texto = v == QLatin1String("F")   ? QStringLiteral("Física")
                    : v == QLatin1String("J") ? QStringLiteral("Jurídica")
                                              : v;
        };
        ds.addField(tipo);
        ds.addField({QStringLiteral("DSNOME"), ColumnType::Text, 60}).setLabel(QStringLiteral("Nome"));
        ds.createDataSet();
        {
            Dataset::BatchGuard lote(ds, 1);
            for (int i = 0; i < linhas; ++i) {
                ds.append();
                // The one "J" is the last row: the widest text shown, the shortest stored.
                ds.field(QStringLiteral("TPPESSOA"))
                    .setValue(i == linhas - 1 ? QStringLiteral("J") : QStringLiteral("F"));
                ds.field(QStringLiteral("DSNOME")).setValue(QStringLiteral("Nome %1").arg(i));
                ds.post();
            }
        }
        ds.first();
        DataGrid grade;
        // The kind asks for more than its texts; the name takes what is left. As the
        // grid narrows, the kind gives way, never below what it shows.
        GridColumn nome(QStringLiteral("DSNOME"), QStringLiteral("Nome"), 200);
        nome.fill = true;
        grade.setDataset(&ds, {GridColumn(QStringLiteral("TPPESSOA"), QStringLiteral("Tipo"), 150), nome});
        grade.resize(500, 300);
        grade.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grade));
        const QString texto = QStringLiteral("Jurídica");
        QCOMPARE(grade.model()->index(linhas - 1, 0).data().toString(), texto);
        const int margens =
            2 * (grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade) + 1) + 1;
        const int precisa = grade.fontMetrics().horizontalAdvance(texto) + margens;
        QTRY_COMPARE(grade.columnWidth(0), 150);
        bool cedeu = false;
        for (int largura = 500; largura >= 60; largura -= 2) {
            grade.resize(largura, 300);
            QApplication::processEvents();
            cedeu = cedeu || grade.columnWidth(0) < 150;
            QVERIFY2(grade.columnWidth(0) >= precisa, qPrintable(QStringLiteral("%1 px < %2 px em %3 px")
                                                                     .arg(grade.columnWidth(0))
                                                                     .arg(precisa)
                                                                     .arg(largura)));
        }
        QVERIFY(cedeu);
    }

    // A post reads again only the row it changed: the other rows' texts are not
    // formatted anew to fit the columns (only those on screen, to paint them), and
    // the column still takes the new text's width.
    void postaFormataSoALinhaMudada_data() {
        QTest::addColumn<QString>("coluna");
        QTest::newRow("tratador de exibição") << QStringLiteral("CDSIT");
        QTest::newRow("consulta") << QStringLiteral("VLALIQ_LK");
    }
    void postaFormataSoALinhaMudada() {
        QFETCH(QString, coluna);
        constexpr int linhas = 2000;
        LinhasComTextos l(linhas);
        l.ds.first();
        DataGrid grade;
        grade.setDataset(&l.ds, l.colunas());
        grade.resize(600, 200);
        grade.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grade));
        QApplication::processEvents();
        const int c = grade.datasetModel()->columnOf(coluna);
        const int antes = grade.columnWidth(c);
        QCOMPARE(antes, textosPedem(grade, c));
        auto naTela = [&] {
            QSet<int> r;
            const int de = std::max(0, grade.rowAt(0));
            int ate = grade.rowAt(grade.viewport()->height() - 1);
            if (ate < 0) ate = linhas - 1;
            for (int i = de; i <= ate; ++i)
                r.insert(i);
            return r;
        };
        for (const int linha : {1500, 700, 1999}) {
            const QSet<int> vistas = naTela();
            l.formatadas.clear();
            l.mudaLinha(linha, coluna, linha == 1999);
            QApplication::processEvents();
            QApplication::processEvents();
            QSet<int> esperadas = vistas + naTela();
            esperadas.insert(linha);
            QVERIFY2(esperadas.contains(l.formatadas),
                     qPrintable(QStringLiteral("%1 linhas formatadas ao postar a linha %2")
                                    .arg(l.formatadas.size())
                                    .arg(linha)));
        }
        // The last post gave its row the widest text: the column fits it.
        QTRY_VERIFY(grade.columnWidth(c) > antes);
        QCOMPARE(grade.columnWidth(c), textosPedem(grade, c));
    }

    // A row a post moves to its place in the table's order takes its text along: the
    // widest one, moved and then edited shorter, no longer holds the column wide.
    void colunaSegueALinhaMovida() {
        RoteiroInstalado roteiro;
        AmbienteTeste amb;
        QVERIFY(amb.valido());
        for (const auto& [ref, valor] : {std::pair{"200601", 1.5}, std::pair{"200602", 123456789.5},
                                         std::pair{"200603", 2.0}, std::pair{"200604", 3.0}})
            amb.insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), QString::fromLatin1(ref)},
                                                {QStringLiteral("VLUFIR"), valor}});
        Dataset ufir;
        ufir.setDatabase(amb.db());
        ufir.setTableName(QStringLiteral("UFIR"));
        ufir.field(QStringLiteral("AAMMREF")).setLabel(QStringLiteral("R"));
        ufir.field(QStringLiteral("VLUFIR"))
            .setDisplayFormat(QStringLiteral("#,##0.00"))
            .setLabel(QStringLiteral("V"));
        ufir.open();
        DataGrid grade;
        grade.setDataset(&ufir, {GridColumn(QStringLiteral("AAMMREF"), QString(), 10),
                                 GridColumn(QStringLiteral("VLUFIR"), QString(), 10)});
        grade.resize(400, 300);
        grade.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grade));
        QApplication::processEvents();
        const int antes = grade.columnWidth(1);
        QCOMPARE(antes, textosPedem(grade, 1));
        QSignalSpy movida(&ufir, &Dataset::rowMoved);
        ufir.setRecNo(2);
        ufir.edit();
        ufir.field(QStringLiteral("AAMMREF")).setValue(QStringLiteral("200612"));
        ufir.post();
        QCOMPARE(movida.count(), 1);
        QCOMPARE(ufir.currentRow(), 3);
        QApplication::processEvents();
        QCOMPARE(grade.columnWidth(1), antes);
        ufir.edit();
        ufir.field(QStringLiteral("VLUFIR")).setValue(1.0);
        ufir.post();
        QApplication::processEvents();
        QCOMPARE(grade.columnWidth(1), textosPedem(grade, 1));
        QVERIFY(grade.columnWidth(1) < antes);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A column is as wide as the widest text its rows show after any change: a row
    // put in, edited or deleted, the widest one's included (two rows as wide keep the
    // width until both are gone), and a lookup whose rows changed.
    void colunaSegueALinhaMaisLarga_data() {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("caso");
        for (const char* c : {"CDSIT", "VLALIQ_LK", "VLTOTAL"})
            for (const char* caso : {"inserida", "excluída", "encurtada", "alargada", "duas"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c), QString::fromUtf8(caso))))
                    << QString::fromLatin1(c) << QString::fromUtf8(caso);
        QTest::newRow("VLALIQ_LK consulta mudada")
            << QStringLiteral("VLALIQ_LK") << QStringLiteral("consulta");
    }
    void colunaSegueALinhaMaisLarga() {
        QFETCH(QString, coluna);
        QFETCH(QString, caso);
        RoteiroInstalado roteiro;
        LinhasComTextos l(6);
        // The rows start short, or with one or two wide ones.
        const std::vector<int> largas =
            caso == QStringLiteral("duas") ? std::vector<int>{1, 4}
            : caso == QStringLiteral("excluída") || caso == QStringLiteral("encurtada") ? std::vector<int>{2}
                                                                                        : std::vector<int>{};
        for (int r : largas)
            l.mudaLinha(r, coluna, true);
        l.ds.first();
        DataGrid grade;
        grade.setDataset(&l.ds, l.colunas());
        DataGrid::Options o;
        o.confirmDelete = false;
        grade.setOptions(o);
        grade.resize(700, 400);
        grade.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grade));
        QApplication::processEvents();
        const int c = grade.datasetModel()->columnOf(coluna);
        // Every row is on screen: the view's own measure of the column covers them all.
        QCOMPARE(grade.rowAt(grade.viewport()->height() - 1), -1);
        const int antes = grade.columnWidth(c);
        QCOMPARE(antes, textosPedem(grade, c));
        auto confere = [&](const char* passo) {
            QApplication::processEvents();
            QVERIFY2(grade.columnWidth(c) == textosPedem(grade, c),
                     qPrintable(QStringLiteral("%1: %2 px, os textos pedem %3 px")
                                    .arg(QString::fromUtf8(passo))
                                    .arg(grade.columnWidth(c))
                                    .arg(textosPedem(grade, c))));
        };
        if (caso == QStringLiteral("inserida")) {
            l.ds.append();
            l.ds.field(QStringLiteral("NRLINHA")).setValue(6);
            l.poe(coluna, true);
            l.ds.post();
            confere("inserida");
            QVERIFY(grade.columnWidth(c) > antes);
        } else if (caso == QStringLiteral("excluída")) {
            l.ds.setRecNo(3);
            grade.deleteRecord();
            QCOMPARE(l.ds.recordCount(), 5);
            confere("excluída");
            QVERIFY(grade.columnWidth(c) < antes);
        } else if (caso == QStringLiteral("encurtada")) {
            l.mudaLinha(2, coluna, false);
            confere("encurtada");
            QVERIFY(grade.columnWidth(c) < antes);
        } else if (caso == QStringLiteral("alargada")) {
            l.mudaLinha(4, coluna, true);
            confere("alargada");
            QVERIFY(grade.columnWidth(c) > antes);
        } else if (caso == QStringLiteral("duas")) {
            l.ds.setRecNo(2);
            grade.deleteRecord();
            confere("uma das duas excluída");
            QCOMPARE(grade.columnWidth(c), antes);
            l.mudaLinha(3, coluna, false); // the other one, moved up a row
            confere("a outra encurtada");
            QVERIFY(grade.columnWidth(c) < antes);
        } else {
            // Every rate read anew: the rows that show the first one show it wider.
            l.aliquotas.first();
            l.aliquotas.edit();
            l.aliquotas.field(QStringLiteral("VLALIQ")).setValue(7654321.0);
            l.aliquotas.post();
            QCOMPARE(grade.model()->index(0, c).data().toString(), QStringLiteral("7.654.321,00"));
            confere("consulta mudada");
            QVERIFY(grade.columnWidth(c) > antes);
        }
        QVERIFY(roteiro->exibidas().isEmpty());
    }
};

QTEST_MAIN(TestGrade)
#include "test_grade.moc"
