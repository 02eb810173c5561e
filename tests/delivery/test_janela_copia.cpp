/*
 * Drives the backup and restore window through simulated mouse clicks and judges each run by the
 * message shown, the files left in the folders and the rows in the databases. A test first sets up
 * its environment and data, then opens the window through Janela, clicks, and reads the finished
 * backup back through Leitura. RoteiroInstalado must be in place before a click that ends in a
 * message, since its record is what the checks compare. Several tests first make a good backup and
 * then show that a refused or failed run leaves it unchanged, byte for byte. The window's lifetime
 * is part of the behaviour under test, so the braces around Janela matter.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "ErroTeste.h"
#include "Indexar.h"
#include "LancadorRegistro.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "UCopia.h"
#include "UProg.h"
#include "UTabelas.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString Sucesso = QStringLiteral("Cópia de Segurança concluída com sucesso.");
const QString Restaurado = QStringLiteral("Restauração dos dados concluída com sucesso.");
const QString SemCopia =
    QStringLiteral("Não é possível restaurar a cópia de segurança.\r\rCopie os arquivos para a "
                   "pasta de Restauração e tente novamente.");

// Keys in ascending order, so they match rows 0, 1 and 2 of the window's list, which is ordered by
// key and not by insertion. Tests that pick a row by number depend on this.
const QString A = QStringLiteral("080.111.11-1");
const QString B = QStringLiteral("080.222.22-2");
const QString C = QStringLiteral("080.333.33-3");

// A file that cannot be opened and an empty file both give an empty array. A caller comparing two
// readings should first establish that the file was there, or two failures would compare equal.
QByteArray conteudo(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads another database file through a connection of its own that creates nothing.
class Leitura {
public:
    // The random name lets several readers live at once without one replacing another's
    // connection. The read-only option has to be set before open(): with it, a missing backup
    // makes the open fail, where SQLite's default mode would create an empty database and hide the
    // absence.
    explicit Leitura(const QString& pasta)
        : m_nome(QStringLiteral("leitura_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        db.setDatabaseName(Banco::arquivo(pasta));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) qWarning("não abriu %s", qPrintable(pasta));
    }
    // The connection is closed by name, so a handle obtained from db() should not outlive this
    // object.
    ~Leitura() { Banco::fecha(m_nome); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }
    // The table name is spliced in as a quoted identifier while the values are bound, so `where`
    // carries ? marks matched in order by `v`. The condition is appended after arg() has run, so a
    // percent sign in it is not taken for a placeholder.
    int conta(const QString& tabela, const QString& where = QString(), const QVariantList& v = {}) const {
        QString sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(tabela);
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
        return valorUnico(db(), sql, v).toInt();
    }
    // Takes the first column of each row in the order the query gives, so the SQL needs an ORDER
    // BY when the result is compared with a fixed list.
    QStringList coluna(const QString& sql, const QVariantList& v = {}) const {
        QStringList r;
        QSqlQuery q = executa(db(), sql, v);
        while (q.next())
            r << q.value(0).toString();
        return r;
    }

private:
    QString m_nome;
};

// Three taxpayers, each with a document of 12/2005 and one of 03/2010, and the
// tables that the backup takes whole.
void fixturaTres(const AmbienteTeste& amb) {
    // Gives 3 x 2 = 6 rows in SITDIA and 6 in INFESP, against 3 in DIASIMPL and 3 in SAIDAS. The
    // later counts rest on these numbers: a backup that drops 12/2005 must hold 3 SITDIA rows, and
    // an untouched database must still hold 6.
    for (const QString& i : {A, B, C}) {
        // mid(4, 3) takes the middle group of the key: 080.222.22-2 becomes "Empresa 222".
        amb.adicionaContribuinte(i, QStringLiteral("Empresa ") + i.mid(4, 3));
        for (const QString& ref : {QStringLiteral("12/2005"), QStringLiteral("03/2010")}) {
            amb.adicionaDocumento(i, ref, 0, 0);
            amb.adicionaLinha(i, ref, QStringLiteral("5100"), 10);
            amb.insere(QStringLiteral("INFESP"),
                       {{QStringLiteral("NRINSCEST"), i}, {QStringLiteral("DTREF"), ref}});
        }
        amb.insere(QStringLiteral("DIASIMPL"),
                   {{QStringLiteral("NRINSCEST"), i}, {QStringLiteral("DTREF"), QStringLiteral("200512")}});
        amb.insere(QStringLiteral("SAIDAS"),
                   {{QStringLiteral("CDINSCEST"), i}, {QStringLiteral("AAMMREF"), QStringLiteral("201003")}});
    }
    // 200512 lies before the backup's cut-off on purpose: this table has no date filter, so the
    // old row must survive in the copy.
    for (const char* ref : {"200512", "201003", "201004"})
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QString::fromLatin1(ref)}, {QStringLiteral("VLUFIR"), 1.5}});
    amb.insere(QStringLiteral("LIMENTRE"), {{QStringLiteral("AAMMREF"), QStringLiteral("201003")}});
    amb.insere(QStringLiteral("ESTABMRESC"), {{QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                                              {QStringLiteral("NRIDENT"), QStringLiteral("12345678000195")}});
}

// Records the progress window's label and gauge maximum at every step it lets the
// event loop run.
struct Observador {
    // Consecutive equal readings are stored once, so a phase with hundreds of steps gives one
    // entry. A label that came back after another one would appear again.
    QList<QPair<QString, int>> vistos;
    QTimer timer;
    // An interval of zero fires on each pass of the event loop, so the readings come from inside
    // the run, whenever it lets events through. The observer must therefore exist before OK is
    // clicked. The lambda holds `this`, so the object must stay where it was built.
    Observador() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // No progress window exists before and after a run, and the timer goes on firing then.
            if (!F_Prog) return;
            const QPair<QString, int> atual{F_Prog->lb_Evento->text(), F_Prog->Gauge->maximum()};
            if (vistos.isEmpty() || vistos.last() != atual) vistos << atual;
        });
        timer.start();
    }
};

// Owns the window for one scope. Data the list should show must be stored before this is built,
// because the tests read the list straight away. Leaving the scope destroys the window, which
// fecharExpurga relies on to see the purge.
struct Janela {
    TF_Copia w;
    Janela() {
        w.FormShow();
        w.show();
    }
    void clica(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Ctrl+click on a line of the list, as a user picks several.
    void escolhe(int linha) {
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list itself. The row must exist. With Ctrl the click toggles: on a row
        // already selected it removes the selection, so tests start from an empty selection before
        // picking.
        const QRect r = w.lb_Contrib->visualItemRect(w.lb_Contrib->item(linha));
        QTest::mouseClick(w.lb_Contrib->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    int selecionados() const { return int(w.lb_Contrib->selectedItems().size()); }
};

} // namespace

// Qt Test runs the slots in declaration order and calls a slot ending in _data to supply the rows
// of the test with the same name. Each test builds its own AmbienteTeste, so none depends on what
// an earlier one left.
class TestJanelaCopia : public QObject {
    Q_OBJECT

private slots:
    void componentes();
    void listaEEscolhas();
    void copiaTotal();
    void copiaPorContribuinte();
    void copiaNenhumSelecionado();
    void copiaSemContribuintes_data();
    void copiaSemContribuintes();
    void copiaDeTrezentos();
    void copiaParaOutroSistemaDeArquivos();
    void copiaQueFalhaPreservaAnterior_data();
    void copiaQueFalhaPreservaAnterior();
    void restauracaoSemCopia_data();
    void restauracaoSemCopia();
    void tresModos_data();
    void tresModos();
    void copiaSemTabelaNaoToca();
    void fecharExpurga();
    void botoesAbremPastas();
    void pastaQueNaoAbre_data();
    void pastaQueNaoAbre();
    void rotinaRecusaListaVazia_data();
    void rotinaRecusaListaVazia();
    void execucaoIgnoraOQueSeFazDurante_data();
    void execucaoIgnoraOQueSeFazDurante();
};

void TestJanelaCopia::componentes() {
    AmbienteTeste amb;
    Janela j;
    TF_Copia& w = j.w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Copia de Segurança"));
    const QList<std::pair<QAbstractButton*, QString>> textos{
        {w.rb_Total, QStringLiteral("Total")},
        {w.rb_Contr, QStringLiteral("Por Contribuinte")},
        {w.rb_Limpa, QStringLiteral("Limpar Banco de Dados antes da Restauração")},
        {w.rb_Sobrepor, QStringLiteral("Sobrepor Documentos já Existentes")},
        {w.rb_NRestaura, QStringLiteral("Não Restaurar Documentos já Existentes")},
        {w.OKBtn, QStringLiteral("OK")},
        {w.CancelBtn, QStringLiteral("Cancelar")},
        {w.cb_Copia, QStringLiteral("Cópia")},
        {w.cb_Restaura, QStringLiteral("Restaura")}};
    for (const auto& [botao, texto] : textos)
        QCOMPARE(botao->text(), texto);
    QCOMPARE(w.cb_Copia->toolTip(), QStringLiteral("Abrir pasta da cópia de segurança"));
    QCOMPARE(w.cb_Restaura->toolTip(), QStringLiteral("Abrir pasta da restauração da cópia de segurança"));
    QVERIFY(w.OKBtn->isDefault());
    // The five choices share one exclusive group although they belong to two operations. That is
    // what turns a backup choice off when a restore choice is clicked, and the reverse.
    QCOMPARE(w.Escolhas->buttons().size(), 5);
    QVERIFY(w.Escolhas->exclusive());
    QStringList titulos;
    for (auto* g : w.findChildren<QGroupBox*>())
        titulos << g->title();
    QCOMPARE(titulos, (QStringList{QStringLiteral("Cópia"), QStringLiteral("Restauração")}));
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lb_CabInscricao")));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lb_CabInscricao"))->text(), QStringLiteral("Insc. Est."));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lb_CabRazao"))->text(), QStringLiteral(" Razão Social"));
    QCOMPARE(w.lb_Contrib->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Follows the selection through the changes of choice. Total selects 3; moving to Por Contribuinte
// keeps the 3; a restore choice drops to 0; Total brings back 3; and Por Contribuinte reached from
// a restore choice starts at 0. The result thus depends on the choice left behind as well as on
// the one clicked.
void TestJanelaCopia::listaEEscolhas() {
    AmbienteTeste amb;
    // Out of key order on purpose.
    amb.adicionaContribuinte(C, QStringLiteral("Gama"));
    amb.adicionaContribuinte(A, QStringLiteral("Alfa"));
    amb.adicionaContribuinte(B, QStringLiteral("Beta"));
    Janela j;
    QCOMPARE(j.w.lb_Contrib->count(), 3);
    QCOMPARE(j.w.lb_Contrib->item(0)->text(), A + QStringLiteral("   Alfa"));
    QCOMPARE(j.w.lb_Contrib->item(1)->text(), B + QStringLiteral("   Beta"));
    QCOMPARE(j.w.lb_Contrib->item(2)->text(), C + QStringLiteral("   Gama"));
    QVERIFY(j.w.rb_Total->isChecked());
    // Under Total the rows are selected but the list is disabled: the user sees who will be copied
    // and cannot change it.
    QVERIFY(!j.w.lb_Contrib->isEnabled());
    QCOMPARE(j.selecionados(), 3);

    // Por Contribuinte keeps the selection and lets the user change it.
    j.clica(j.w.rb_Contr);
    QVERIFY(j.w.lb_Contrib->isEnabled());
    QCOMPARE(j.selecionados(), 3);

    // A restore choice turns the backup buttons off, disables and clears the list.
    for (QRadioButton* rb : {j.w.rb_Limpa, j.w.rb_Sobrepor, j.w.rb_NRestaura}) {
        j.clica(rb);
        QVERIFY(rb->isChecked());
        QVERIFY(!j.w.rb_Total->isChecked() && !j.w.rb_Contr->isChecked());
        QVERIFY(!j.w.lb_Contrib->isEnabled());
        QCOMPARE(j.selecionados(), 0);
        QCOMPARE(j.w.Escolhas->checkedButton(), rb);
    }
    // Back to Total: every taxpayer again.
    j.clica(j.w.rb_Total);
    QVERIFY(!j.w.rb_NRestaura->isChecked());
    QCOMPARE(j.selecionados(), 3);
    // Por Contribuinte after a restore choice starts with none.
    j.clica(j.w.rb_Sobrepor);
    j.clica(j.w.rb_Contr);
    QVERIFY(j.w.lb_Contrib->isEnabled());
    QCOMPARE(j.selecionados(), 0);
    // From an empty selection the Ctrl+click adds row 2, giving 1. From the full selection the
    // same click would have removed it, leaving 2.
    j.escolhe(2);
    QCOMPARE(j.selecionados(), 1);
    QVERIFY(j.w.lb_Contrib->item(2)->isSelected());
}

void TestJanelaCopia::copiaTotal() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    // A stale file of an earlier backup goes once the new one stands.
    QFile velho(Pastas::DirSeguranca() + QStringLiteral("SITDIA.DB"));
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.close();
    // Built before the click because the whole backup runs inside it; created afterwards it would
    // see no step.
    Observador obs;
    {
        Janela j;
        j.clica(j.w.OKBtn);
        QVERIFY(!j.w.isVisible());
        QCOMPARE(j.w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Informação"));
    // The exact list checks three things: both phases let the event loop run, they came in this
    // order, and the maximum stayed the same from one to the other.
    QCOMPARE(obs.vistos, (QList<QPair<QString, int>>{{QStringLiteral("Preparando arquivos..."), 240},
                                                     {QStringLiteral("Copiando Arquivos..."), 240}}));
    // Hidden entries are listed too, so a temporary or journal file left behind would fail the
    // check.
    QCOMPARE(QDir(Pastas::DirSegTmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(Pastas::DirSeguranca()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kova.db")});

    Leitura seg(Pastas::DirSeguranca());
    // Documents from 01/2006 on, of every taxpayer; nothing of 12/2005.
    QCOMPARE(seg.coluna(QStringLiteral("SELECT CDINSCEST || ' ' || DTREF FROM SITDIA ORDER BY 1")),
             (QStringList{A + QStringLiteral(" 03/2010"), B + QStringLiteral(" 03/2010"),
                          C + QStringLiteral(" 03/2010")}));
    QCOMPARE(seg.conta(QStringLiteral("SITDIA2")), 3);
    QCOMPARE(seg.conta(QStringLiteral("SITDIA2"), QStringLiteral("DTREF = '12/2005'")), 0);
    // 3 of the 6 fixture rows: this table follows the same date rule as the documents.
    QCOMPARE(seg.conta(QStringLiteral("INFESP")), 3);
    QCOMPARE(seg.conta(QStringLiteral("SITCONTR")), 3);
    // Filters without a date keep every row of the taxpayers; tables without a
    // filter go whole.
    QCOMPARE(seg.conta(QStringLiteral("DIASIMPL")), 3);
    QCOMPARE(seg.conta(QStringLiteral("SAIDAS")), 3);
    QCOMPARE(seg.coluna(QStringLiteral("SELECT AAMMREF FROM UFIR ORDER BY 1")),
             (QStringList{QStringLiteral("200512"), QStringLiteral("201003"), QStringLiteral("201004")}));
    QCOMPARE(seg.conta(QStringLiteral("LIMENTRE")), 1);
    QCOMPARE(seg.conta(QStringLiteral("ESTABMRESC")), 1);
    // Only the backup's tables are in it.
    for (const TInfoTable& t : CatalogoTabelas())
        QCOMPARE(seg.conta(QStringLiteral("sqlite_master"),
                           QStringLiteral("type = 'table' AND name = ? COLLATE NOCASE"), {t.Nome}),
                 t.NaCopia ? 1 : 0);
}

void TestJanelaCopia::copiaPorContribuinte() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        Janela j;
        // Total starts with the three rows selected, and Ctrl+click would then deselect. Passing
        // through a restore choice empties the selection, so the clicks on rows 0 and 2 leave A
        // and C.
        j.clica(j.w.rb_Sobrepor); // clears the selection
        j.clica(j.w.rb_Contr);
        j.escolhe(0);
        j.escolhe(2);
        QCOMPARE(j.selecionados(), 2);
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    Leitura seg(Pastas::DirSeguranca());
    QCOMPARE(seg.coluna(QStringLiteral("SELECT NRINSCEST FROM SITCONTR ORDER BY 1")), (QStringList{A, C}));
    QCOMPARE(seg.coluna(QStringLiteral("SELECT DISTINCT CDINSCEST FROM SITDIA2 ORDER BY 1")),
             (QStringList{A, C}));
    QCOMPARE(seg.coluna(QStringLiteral("SELECT NRINSCEST FROM DIASIMPL ORDER BY 1")), (QStringList{A, C}));
    QCOMPARE(seg.coluna(QStringLiteral("SELECT CDINSCEST FROM SAIDAS ORDER BY 1")), (QStringList{A, C}));
    // The choice of taxpayers does not reach tables without a filter: the 3 rows go although just
    // two taxpayers were picked.
    QCOMPARE(seg.conta(QStringLiteral("UFIR")), 3);
}

// "Por Contribuinte" with nobody selected would put empty tables in place of the last
// backup: it is refused, the window stays for a choice, and the backup stays byte for
// byte.
void TestJanelaCopia::copiaNenhumSelecionado() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        Janela j;
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    // Clears the success message of the first backup, so the next check sees just what the refused
    // attempt shows.
    msgs->limpa();
    const auto arquivos = [] {
        QMap<QString, QByteArray> r;
        const QDir pasta(Pastas::DirSeguranca());
        for (const QString& nome : pasta.entryList(QDir::Files | QDir::Hidden))
            r.insert(nome, conteudo(pasta.filePath(nome)));
        return r;
    };
    const QMap<QString, QByteArray> anterior = arquivos();
    QVERIFY(anterior.contains(QStringLiteral("kova.db")));
    {
        Janela j;
        // The detour through a restore choice is how the selection gets to 0; going straight from
        // Total to Por Contribuinte would keep everybody selected and the backup would run.
        j.clica(j.w.rb_Limpa);
        j.clica(j.w.rb_Contr);
        QCOMPARE(j.selecionados(), 0);
        j.clica(j.w.OKBtn);
        QVERIFY(j.w.isVisible());
        QCOMPARE(msgs->textos(), QStringList{QStringLiteral(
                                     "Selecione ao menos um contribuinte para a Cópia de Segurança.")});
        QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Atenção!"));
        // Compared while the window is still open, before the second OK replaces the backup with a
        // new one.
        QCOMPARE(arquivos(), anterior);

        // With a taxpayer chosen the same window then makes the backup.
        j.escolhe(1);
        j.clica(j.w.OKBtn);
        QVERIFY(!j.w.isVisible());
    }
    QCOMPARE(msgs->ultimo(), Sucesso);
    Leitura seg(Pastas::DirSeguranca());
    QCOMPARE(seg.coluna(QStringLiteral("SELECT NRINSCEST FROM SITCONTR ORDER BY 1")), QStringList{B});
}

// With the registry empty (data lost, a new machine, every taxpayer removed) there is
// nobody to back up: OK is refused, whichever backup choice is on, and the last
// backup stays byte for byte.
void TestJanelaCopia::copiaSemContribuintes_data() {
    QTest::addColumn<bool>("porContribuinte");
    QTest::newRow("Total") << false;
    QTest::newRow("Por Contribuinte") << true;
}
void TestJanelaCopia::copiaSemContribuintes() {
    QFETCH(bool, porContribuinte);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        Janela j;
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    msgs->limpa();
    const auto arquivos = [] {
        QMap<QString, QByteArray> r;
        const QDir pasta(Pastas::DirSeguranca());
        for (const QString& nome : pasta.entryList(QDir::Files | QDir::Hidden))
            r.insert(nome, conteudo(pasta.filePath(nome)));
        return r;
    };
    const QMap<QString, QByteArray> anterior = arquivos();
    QVERIFY(anterior.contains(QStringLiteral("kova.db")));
    // The taxpayers go after the good backup is made and before the window opens, so the list is
    // built from an empty registry while the copy still holds 3.
    executa(amb.db(), QStringLiteral("DELETE FROM SITCONTR"));

    Janela j;
    QCOMPARE(j.w.lb_Contrib->count(), 0);
    QVERIFY(j.w.rb_Total->isChecked());
    if (porContribuinte) j.clica(j.w.rb_Contr);
    j.clica(j.w.OKBtn);
    QVERIFY(j.w.isVisible());
    // With Por Contribuinte on, nobody is selected either, yet the message speaks of the empty
    // registry: that condition wins over the request to select someone.
    QCOMPARE(msgs->textos(),
             QStringList{QStringLiteral("Não há contribuintes cadastrados para a Cópia de Segurança.")});
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Atenção!"));
    QCOMPARE(arquivos(), anterior);
    Leitura seg(Pastas::DirSeguranca());
    QCOMPARE(seg.conta(QStringLiteral("SITCONTR")), 3);
}

void TestJanelaCopia::copiaDeTrezentos() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    // Groups the inserts of the 300 taxpayers and their documents in one transaction rather than
    // one for each row.
    emTransacao([&] {
        for (int i = 0; i < 300; ++i) {
            // The padding keeps the keys unique and of equal length: i = 257 gives 257 / 100 = 2
            // and 257 % 100 = 57, so 081.002.57-0.
            const QString insc = QStringLiteral("081.%1.%2-0")
                                     .arg(i / 100, 3, 10, QLatin1Char('0'))
                                     .arg(i % 100, 2, 10, QLatin1Char('0'));
            amb.adicionaContribuinte(insc);
            amb.adicionaDocumento(insc, QStringLiteral("05/2012"));
        }
    });
    {
        Janela j;
        QCOMPARE(j.selecionados(), 300);
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    Leitura seg(Pastas::DirSeguranca());
    QCOMPARE(seg.conta(QStringLiteral("SITCONTR")), 300);
    QCOMPARE(seg.conta(QStringLiteral("SITDIA")), 300);
}

// Covers the path where the finished file has to be copied across file systems, since a rename
// works within one. The end state must match the ordinary case: one file in the backup folder and
// nothing in staging.
void TestJanelaCopia::copiaParaOutroSistemaDeArquivos() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    QTemporaryDir outro(QStringLiteral("/dev/shm/kova-seguranca-XXXXXX"));
    // The test means something just when the two paths are on different devices; where they share
    // one, or the folder cannot be created, it is skipped.
    if (!outro.isValid() || QStorageInfo(outro.path()).device() == QStorageInfo(amb.raiz()).device())
        QSKIP("/dev/shm não é outro sistema de arquivos aqui");
    fixturaTres(amb);
    // SEGURANC/ on another file system: the finished file cannot be renamed there.
    QVERIFY(QDir(Pastas::DirSeguranca()).removeRecursively());
    // The folder must be gone first, because a link is not created over an existing entry. The
    // path ends in a slash, which chopped(1) drops, as the link needs a plain name.
    QVERIFY(QFile::link(outro.path(), Pastas::DirSeguranca().chopped(1)));
    // SQLite would take a journal of this name as belonging to kova.db, so an old one must not
    // remain beside the new file.
    QFile velho(outro.filePath(QStringLiteral("kova.db-journal")));
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.close();
    {
        Janela j;
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    QCOMPARE(QDir(outro.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kova.db")});
    QCOMPARE(QDir(Pastas::DirSegTmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    Leitura seg(outro.path());
    QCOMPARE(seg.conta(QStringLiteral("SITDIA")), 3);
    QCOMPARE(seg.conta(QStringLiteral("UFIR")), 3);
}

void TestJanelaCopia::copiaQueFalhaPreservaAnterior_data() {
    QTest::addColumn<bool>("limiteTamanho");
    QTest::newRow("segtmp não gravável") << false;
    QTest::newRow("gravação interrompida") << true;
}

// Two ways for the backup to fail: staging cannot be used at all, or writing stops partway. In
// both, one error is shown, the window closes and the earlier backup keeps its bytes.
void TestJanelaCopia::copiaQueFalhaPreservaAnterior() {
    QFETCH(bool, limiteTamanho);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        Janela j;
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    msgs->limpa();
    const QByteArray anterior = conteudo(Banco::arquivo(Pastas::DirSeguranca()));
    QVERIFY(!anterior.isEmpty());
    // Changes the data after the good backup. A run that wrongly replaced the file would now
    // produce different content, so equal bytes really mean the old copy was kept.
    amb.adicionaContribuinte(QStringLiteral("080.444.44-4"));

    struct rlimit antes {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process. When
    // it is ignored the write fails with an error instead, which is what the backup has to handle.
    // The old handler is kept to be put back.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    if (!limiteTamanho) {
        // The staging folder cannot hold files: a plain file stands in its place.
        QVERIFY(QDir(Pastas::DirSegTmp()).removeRecursively());
        // The object closes at the end of the block but the file stays on disk, so the folder
        // cannot be created at that path. chopped(1) removes the final slash, without which no
        // plain file could be opened there.
        QFile arquivo(Pastas::DirSegTmp().chopped(1));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    {
        Janela j;
        if (limiteTamanho) {
            // Files stop growing after a few pages, as on a full disk.
            struct rlimit limite = antes;
            // Just the soft limit is lowered; the hard limit stays, so the process may raise it
            // again afterwards.
            limite.rlim_cur = 8192;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
        }
        j.clica(j.w.OKBtn);
        // The limit covers the whole process, so it is lifted before any check: a failing check
        // returns from the test, and later tests would inherit the limit.
        setrlimit(RLIMIT_FSIZE, &antes);
        QVERIFY(!j.w.isVisible());
    }
    std::signal(SIGXFSZ, sinal);
    QCOMPARE(msgs->exibidas().size(), 1);
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Erro!"));
    QVERIFY(msgs->ultimo() != Sucesso);
    QCOMPARE(conteudo(Banco::arquivo(Pastas::DirSeguranca())), anterior);
    QCOMPARE(QDir(Pastas::DirSeguranca()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kova.db")});
}

void TestJanelaCopia::restauracaoSemCopia_data() {
    QTest::addColumn<QByteArray>("arquivo"); // what stands as Restauracao/kova.db; empty: nothing
    QTest::addColumn<bool>("invalida");
    QTest::newRow("pasta vazia") << QByteArray() << false;
    QTest::newRow("não é banco") << QByteArray("isto não é um banco de dados\n") << true;
    QTest::newRow("banco sem tabelas") << QByteArray("vazio") << true;
}

void TestJanelaCopia::restauracaoSemCopia() {
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, invalida);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    // "vazio" is a marker for this row, not file content: it asks for a valid SQLite database that
    // has a table, but none belonging to the program. It separates "not a database" from "a
    // database that is not a backup".
    if (arquivo == "vazio") {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vazio"));
        db.setDatabaseName(Banco::arquivo(Pastas::DirRestauracao()));
        QVERIFY(db.open());
        executa(db, QStringLiteral("CREATE TABLE OUTRA (X TEXT)"));
        db.close();
        // The handle has to be released before the connection is removed, otherwise Qt warns that
        // the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("vazio"));
    } else if (!arquivo.isEmpty()) {
        QFile f(Banco::arquivo(Pastas::DirRestauracao()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(arquivo);
    }
    // A file of another name is no copy either.
    QFile outro(Pastas::DirRestauracao() + QStringLiteral("SITDIA.DB"));
    QVERIFY(outro.open(QIODevice::WriteOnly));
    outro.close();
    // Taken after the fixture and before the window opens, so the comparison at the end covers
    // what the refused restore did.
    const QByteArray dados = conteudo(Banco::arquivo(Pastas::DirTabelas()));
    Janela j;
    // The mode that empties the tables first is the one with most to lose: a check made too late
    // would leave SITDIA at 0 instead of 6.
    j.clica(j.w.rb_Limpa);
    j.clica(j.w.OKBtn);
    // The window stays open here, so the user can put the files in place and try again; a backup
    // that fails midway closes it.
    QVERIFY(j.w.isVisible());
    QCOMPARE(msgs->exibidas().size(), 1);
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Erro!"));
    if (invalida)
        QCOMPARE(msgs->ultimo(),
                 QStringLiteral("Não é possível restaurar a cópia de segurança.\r\rO arquivo kova.db da "
                                "pasta de Restauração não é uma cópia de segurança do KOVA."));
    else
        QCOMPARE(msgs->ultimo(), SemCopia);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 6);
    QCOMPARE(amb.conta(QStringLiteral("UFIR")), 3);
    QCOMPARE(conteudo(Banco::arquivo(Pastas::DirTabelas())), dados);
}

// The three keys cover the possible cases. 201001 is in both, with 1 in the data and 10 in the
// copy; 201002 is in the copy alone; 201003 is in the data alone. Keeping gives 1, 20, 3;
// overwriting gives 10, 20, 3; emptying first gives 10, 20, as 201003 is gone.
void TestJanelaCopia::tresModos_data() {
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QStringList>("esperado"); // AAMMREF=VLUFIR after the restore
    QTest::newRow("não restaurar") << QStringLiteral("rb_NRestaura")
                                   << QStringList{QStringLiteral("201001=1"), QStringLiteral("201002=20"),
                                                  QStringLiteral("201003=3")};
    QTest::newRow("sobrepor") << QStringLiteral("rb_Sobrepor")
                              << QStringList{QStringLiteral("201001=10"), QStringLiteral("201002=20"),
                                             QStringLiteral("201003=3")};
    QTest::newRow("limpar") << QStringLiteral("rb_Limpa")
                            << QStringList{QStringLiteral("201001=10"), QStringLiteral("201002=20")};
}

void TestJanelaCopia::tresModos() {
    QFETCH(QString, botao);
    QFETCH(QStringList, esperado);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    // In both with other values, only in the copy, only in the data.
    amb.insere(QStringLiteral("UFIR"),
               {{QStringLiteral("AAMMREF"), QStringLiteral("201001")}, {QStringLiteral("VLUFIR"), 1}});
    amb.insere(QStringLiteral("UFIR"),
               {{QStringLiteral("AAMMREF"), QStringLiteral("201003")}, {QStringLiteral("VLUFIR"), 3}});
    {
        // The handle lives in its own block so that it is gone when the connection is closed, and
        // the restore then opens a file nobody else holds.
        QSqlDatabase copia = Banco::abre(Pastas::DirRestauracao(), QStringLiteral("copia"));
        insereLinhaTeste(
            copia, QStringLiteral("UFIR"),
            {{QStringLiteral("AAMMREF"), QStringLiteral("201001")}, {QStringLiteral("VLUFIR"), 10}});
        insereLinhaTeste(
            copia, QStringLiteral("UFIR"),
            {{QStringLiteral("AAMMREF"), QStringLiteral("201002")}, {QStringLiteral("VLUFIR"), 20}});
    }
    Banco::fecha(QStringLiteral("copia"));
    Observador obs;
    {
        Janela j;
        // The button is looked up by its object name, so the names in the data rows must match
        // those set in the window.
        j.clica(j.w.findChild<QRadioButton*>(botao));
        j.clica(j.w.OKBtn);
        QVERIFY(!j.w.isVisible());
    }
    QCOMPARE(msgs->textos(), QStringList{Restaurado});
    // A restore shows a single phase, against two for a backup, and has its own maximum.
    QCOMPARE(obs.vistos, (QList<QPair<QString, int>>{{QStringLiteral("Restaurando dados..."), 96}}));
    QStringList lido;
    QSqlQuery q = executa(QStringLiteral("SELECT AAMMREF, VLUFIR FROM UFIR ORDER BY 1"));
    // The value is read as a number and printed again, so a stored 1.0 compares as "1" whatever
    // form the database gives.
    while (q.next())
        lido << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
    QCOMPARE(lido, esperado);
}

void TestJanelaCopia::copiaSemTabelaNaoToca() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        QSqlDatabase copia = Banco::abre(Pastas::DirRestauracao(), QStringLiteral("copia"));
        // The copy is first opened with its tables and then loses one, giving both cases in a
        // single restore: SITDIA missing, SITDIA2 present without rows.
        executa(copia, QStringLiteral("DROP TABLE SITDIA"));
        insereLinhaTeste(
            copia, QStringLiteral("UFIR"),
            {{QStringLiteral("AAMMREF"), QStringLiteral("209901")}, {QStringLiteral("VLUFIR"), 9}});
    }
    Banco::fecha(QStringLiteral("copia"));
    {
        Janela j;
        j.clica(j.w.rb_Limpa);
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Restaurado});
    QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 6);  // absent from the copy: untouched
    QCOMPARE(amb.conta(QStringLiteral("SITDIA2")), 0); // empty in the copy: emptied
    // The 3 fixture rows are emptied and the copy's single row comes in, so the restore did go on
    // past the missing table.
    QCOMPARE(amb.conta(QStringLiteral("UFIR")), 1);
}

// Closing the window purges data, even through Cancelar and with no backup made. The documents
// differ in one respect each: A 07/2007 with 1 goes, A 06/2007 with 1 stays for its month, and B
// 07/2007 with 0 stays for its last argument. PRODUTORRURAL is emptied although its row belongs to
// neither taxpayer.
void TestJanelaCopia::fecharExpurga() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    amb.adicionaContribuinte(A);
    amb.adicionaContribuinte(B);
    amb.adicionaDocumento(A, QStringLiteral("07/2007"), 1);
    amb.adicionaLinha(A, QStringLiteral("07/2007"), QStringLiteral("5100"));
    amb.adicionaDocumento(A, QStringLiteral("06/2007"), 1);
    amb.adicionaLinha(A, QStringLiteral("06/2007"), QStringLiteral("5100"));
    amb.adicionaDocumento(B, QStringLiteral("07/2007"), 0);
    amb.adicionaLinha(B, QStringLiteral("07/2007"), QStringLiteral("5100"));
    amb.insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), QStringLiteral("1234567-89")},
                                                 {QStringLiteral("DTREF"), QStringLiteral("07/2007")},
                                                 {QStringLiteral("NRNOTA"), QStringLiteral("1")}});
    {
        Janela j;
        j.clica(j.w.CancelBtn);
        QVERIFY(!j.w.isVisible());
        // Nothing is purged while the window lives.
        QCOMPARE(amb.conta(QStringLiteral("PRODUTORRURAL")), 1);
    }
    QCOMPARE(msgs->textos(), QStringList());
    // Both tables are checked for each case: a document removed from SITDIA must take its SITDIA2
    // lines along, and a kept one must keep them.
    QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ? AND DTREF = '07/2007'"), {A}),
             0);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST = ? AND DTREF = '07/2007'"), {A}),
             0);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ? AND DTREF = '06/2007'"), {A}),
             1);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST = ? AND DTREF = '06/2007'"), {A}),
             1);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ?"), {B}), 1);
    QCOMPARE(amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST = ?"), {B}), 1);
    QCOMPARE(amb.conta(QStringLiteral("PRODUTORRURAL")), 0);
}

void TestJanelaCopia::botoesAbremPastas() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    LancadorInstalado lancador;
    // The folders are removed so that the checks below show the buttons creating them before
    // asking for them to be opened. The installed launcher records each path in `abertos`.
    QVERIFY(QDir(Pastas::DirSeguranca()).removeRecursively());
    QVERIFY(QDir(Pastas::DirRestauracao()).removeRecursively());
    Janela j;
    j.clica(j.w.cb_Copia);
    j.clica(j.w.cb_Restaura);
    QCOMPARE(lancador->abertos, (QStringList{Pastas::DirSeguranca(), Pastas::DirRestauracao()}));
    QVERIFY(QFileInfo(Pastas::DirSeguranca()).isDir());
    QVERIFY(QFileInfo(Pastas::DirRestauracao()).isDir());
    QVERIFY(j.w.isVisible());
    QCOMPARE(msgs->textos(), QStringList());
}

// With no program to open folders (no desktop opener), or a folder that cannot be
// made, each folder button says so and names the folder where the files are.
void TestJanelaCopia::pastaQueNaoAbre_data() {
    QTest::addColumn<bool>("restauracao");
    QTest::addColumn<bool>("bloqueada"); // a plain file stands where the folder goes
    QTest::newRow("Cópia") << false << false;
    QTest::newRow("Restaura") << true << false;
    QTest::newRow("Cópia, pasta impossível") << false << true;
    QTest::newRow("Restaura, pasta impossível") << true << true;
}

void TestJanelaCopia::pastaQueNaoAbre() {
    QFETCH(bool, restauracao);
    QFETCH(bool, bloqueada);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    LancadorInstalado lancador;
    // Makes the launcher report failure, standing for a system with no program to open folders.
    lancador->resultado = false;
    const QString pasta = restauracao ? Pastas::DirRestauracao() : Pastas::DirSeguranca();
    QVERIFY(QDir(pasta).removeRecursively());
    if (bloqueada) {
        // cleanPath drops the final slash, so a plain file can take the folder's name. It remains
        // on disk after the object closes and keeps the folder from being created.
        QFile arquivo(QDir::cleanPath(pasta));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    Janela j;
    j.clica(restauracao ? j.w.cb_Restaura : j.w.cb_Copia);
    // When the folder cannot be created, the launcher must not be called at all; otherwise it gets
    // the path once and fails.
    QCOMPARE(lancador->abertos, bloqueada ? QStringList() : QStringList{pasta});
    // What became of the folder, and where it is.
    const QString texto = bloqueada ? QStringLiteral("Não foi possível criar a pasta %1.")
                                    : QStringLiteral("Não foi possível abrir a pasta %1.");
    QCOMPARE(msgs->textos(), QStringList{texto.arg(QDir::toNativeSeparators(QDir::cleanPath(pasta)))});
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Erro!"));
    QCOMPARE(msgs->exibidas().first().icone, Mensagens::Icone::Erro);
    QVERIFY(j.w.isVisible());
}

// The backup routine itself, given nobody to back up (whoever calls it), keeps the
// last good backup whole: its database, the files beside it and the staging folder.
void TestJanelaCopia::rotinaRecusaListaVazia_data() {
    QTest::addColumn<QStringList>("inscricoes");
    QTest::newRow("lista vazia") << QStringList();
    // Blank entries name nobody, so a list that is not empty but holds just these must be refused
    // as well.
    QTest::newRow("inscrições em branco") << QStringList{QString(), QStringLiteral("            ")};
}

void TestJanelaCopia::rotinaRecusaListaVazia() {
    QFETCH(QStringList, inscricoes);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    {
        Janela j;
        j.clica(j.w.OKBtn);
    }
    QCOMPARE(msgs->textos(), QStringList{Sucesso});
    // A successful backup removes other files from its folder and leaves staging empty. These two
    // files must therefore still be there afterwards, which shows that the refusal comes before
    // any clearing.
    QFile leiame(Pastas::DirSeguranca() + QStringLiteral("LEIAME.TXT"));
    QVERIFY(leiame.open(QIODevice::WriteOnly));
    QVERIFY(leiame.write("Cópia de segurança do KOVA\r\n") > 0);
    leiame.close();
    QFile sobra(Pastas::DirSegTmp() + QStringLiteral("sobra.txt"));
    QVERIFY(sobra.open(QIODevice::WriteOnly));
    sobra.close();
    // Subfolders are listed as well and map to an empty array, since a folder cannot be read as a
    // file; their presence still counts in the comparison.
    const auto arquivos = [](const QString& caminho) {
        QMap<QString, QByteArray> r;
        const QDir pasta(caminho);
        for (const QString& nome : pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            r.insert(nome, conteudo(pasta.filePath(nome)));
        return r;
    };
    const QMap<QString, QByteArray> anterior = arquivos(Pastas::DirSeguranca());
    QVERIFY(anterior.contains(QStringLiteral("kova.db")));
    QVERIFY(anterior.contains(QStringLiteral("LEIAME.TXT")));
    const QMap<QString, QByteArray> preparo = arquivos(Pastas::DirSegTmp());

    // Calls the routine directly, without the window's own checks in front. Its text differs from
    // the window's and adds that the earlier backup was kept.
    QCOMPARE(mensagemDe([&] { FazCopiaSeguranca(inscricoes); }),
             QStringLiteral("Não há contribuintes para a Cópia de Segurança.\r"
                            "A cópia de segurança anterior foi mantida."));
    QCOMPARE(arquivos(Pastas::DirSeguranca()), anterior);
    QCOMPARE(arquivos(Pastas::DirSegTmp()), preparo);
    Leitura seg(Pastas::DirSeguranca());
    QCOMPARE(seg.conta(QStringLiteral("SITCONTR")), 3);
}

// Defines main for the class. The two slots below it still belong to the test, as their
// declarations in the class are enough for Qt to find them.
QTEST_MAIN(TestJanelaCopia)
// From inside a backup or a restore (the events run at every step): a second OK, the
// choice changed, Esc and Cancelar. The run ends on what it started with, once, and
// the window then closes.
void TestJanelaCopia::execucaoIgnoraOQueSeFazDurante_data() {
    QTest::addColumn<bool>("restaura");
    QTest::newRow("cópia") << false;
    QTest::newRow("restauração") << true;
}

void TestJanelaCopia::execucaoIgnoraOQueSeFazDurante() {
    QFETCH(bool, restaura);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    fixturaTres(amb);
    if (restaura) {
        {
            QSqlDatabase copia = Banco::abre(Pastas::DirRestauracao(), QStringLiteral("copia"));
            insereLinhaTeste(
                copia, QStringLiteral("UFIR"),
                {{QStringLiteral("AAMMREF"), QStringLiteral("201101")}, {QStringLiteral("VLUFIR"), 7}});
        }
        Banco::fecha(QStringLiteral("copia"));
    }
    // Counts the interruptions. It guards against a second one and later shows that the one
    // intended did happen.
    int vezes = 0;
    {
        Janela j;
        if (restaura) j.clica(j.w.rb_NRestaura);
        // Declared after the window, so it is destroyed first and its lambda, which refers to the
        // window, cannot fire once the window is gone.
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            // Waits until the progress window of this very window is on screen, so the clicks land
            // in the middle of the run and not before it.
            if (vezes > 0 || !F_Prog || F_Prog->parentWidget() != &j.w || !F_Prog->isVisible()) return;
            // Counted before the clicks, because they may let events run and the timer would
            // otherwise enter here again.
            ++vezes;
            // Picks a choice of the other kind: a restore sees Total, a backup sees Limpar. If the
            // run read the buttons again, it would change operation halfway.
            j.clica(restaura ? j.w.rb_Total : j.w.rb_Limpa);
            j.clica(j.w.OKBtn);
            QTest::keyClick(&j.w, Qt::Key_Escape);
            j.clica(j.w.CancelBtn);
        });
        durante.start();
        // Returns once the run is over, as the events, including the interruption, are handled
        // inside this click.
        j.clica(j.w.OKBtn);
        QCOMPARE(vezes, 1);
        QVERIFY(!j.w.isVisible());
        // Accepted shows that neither Esc nor Cancelar decided how the window closed.
        QCOMPARE(j.w.result(), int(QDialog::Accepted));
    }
    // A single message means the second OK did not start another run, and its text confirms the
    // operation is the one first chosen.
    QCOMPARE(msgs->textos(), QStringList{restaura ? Restaurado : Sucesso});
    QCOMPARE(QDir(Pastas::DirSegTmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    if (restaura) {
        // The 3 fixture rows plus 201101 from the copy. The taxpayers stay at 3 although the copy
        // has none, as this mode does not empty tables.
        QCOMPARE(amb.conta(QStringLiteral("UFIR")), 4);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 3);
    } else {
        Leitura seg(Pastas::DirSeguranca());
        QCOMPARE(seg.conta(QStringLiteral("SITCONTR")), 3);
        QCOMPARE(seg.conta(QStringLiteral("SITDIA")), 3);
    }
}

#include "test_janela_copia.moc"
