/*
 * Drives the import window through simulated clicks and checks its pages, its log, the messages it
 * shows and the rows left in the database. Each test starts from an environment and a temporary
 * folder built by init, writes load files there and lets a Janela pick one and press the buttons.
 * The message script is created before the window, so it is still installed when the window
 * closes. Import results are read from two sides: the text on screen and row counts in
 * PRODUTORRURAL.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "MensagensRoteiro.h"
#include "UDMImport.h"
#include "UImport.h"
#include "UImportacao.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {
// Used both to seed the database in init and to fill the notes, so the two must stay the same
// value.
const QString Produtor = QStringLiteral("0012345-67");

// Only the reference and the number vary. The issue date stays at 15/03/2010 even for a reference
// such as 03/2020, so differences in outcome between notes come from the reference.
NotaProdutorCarga nota(const QString& referencia, const QString& numero) {
    NotaProdutorCarga n;
    n.inscricao = Produtor;
    n.referencia = referencia;
    n.nota = numero;
    n.emissao = QStringLiteral("15/03/2010");
    n.valor = 100;
    return n;
}

// The window as the import command shows it.
struct Janela {
    TF_Import w;
    Janela() {
        w.FormShow();
        w.show();
        // A failed exposure only warns. The test goes on, and its mouse clicks may then be the
        // first thing to fail.
        if (!QTest::qWaitForWindowExposed(&w)) qWarning("janela não exposta");
    }
    // Pairs with the FormShow of the constructor and runs even when a failed check returns early
    // from a test.
    ~Janela() { w.FormClose(); }
    void clica(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Chooses a file of the folder in lb_Arq, as a click on it does.
    bool escolhe(const QString& pasta, const QString& nome) {
        // Setting the folder fills lb_Arq, so the file must already be on disk when this is
        // called.
        w.defineDiretorio(pasta);
        const auto itens = w.lb_Arq->findItems(nome, Qt::MatchExactly);
        // Zero matches means the file was not listed. More than one would make the click target
        // ambiguous.
        if (itens.size() != 1) return false;
        const QRect r = w.lb_Arq->visualItemRect(itens.first());
        // The click goes to the viewport because visualItemRect gives viewport coordinates.
        QTest::mouseClick(w.lb_Arq->viewport(), Qt::LeftButton, {}, r.center());
        // A list item can be current without being selected, so both are required before the
        // choice counts as made.
        return w.lb_Arq->currentItem() == itens.first() && itens.first()->isSelected();
    }
    QStringList log() const {
        const QString t = w.mm_Log->toPlainText();
        // Splitting an empty string yields a list with one empty entry. Returning an empty list
        // lets tests compare an untouched log with QStringList().
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    }
};
} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls before and
// after every one of them.
class TestJanelaImportacao : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    std::unique_ptr<QTemporaryDir> m_pasta;

    // Returns the full path. A write failure only warns here and shows up later, when the file is
    // missing from the list.
    QString grava(const ArquivoCarga& a, const QString& nome = QStringLiteral("carga.txt")) {
        const QString caminho = m_pasta->filePath(nome);
        if (!a.grava(caminho, true)) qWarning("arquivo de carga não gravado");
        return caminho;
    }

private slots:
    void init() {
        // The environment comes first because the two seeding calls below need its database.
        m_amb = std::make_unique<AmbienteTeste>();
        m_pasta = std::make_unique<QTemporaryDir>();
        contribuinteCarga(m_amb->db(), Produtor);
        localCarga(m_amb->db(), QStringLiteral("ES"));
    }
    void cleanup() {
        m_pasta.reset();
        m_amb.reset();
    }

    void estadoAoMostrar() {
        Janela j;
        QCOMPARE(j.w.windowTitle(), QStringLiteral("Importar Arquivo"));
        QCOMPARE(j.w.pc_Import->currentIndex(), 0);
        QCOMPARE(j.w.lb_Selecione->text(), QStringLiteral("Selecione o Arquivo para Importar"));
        QCOMPARE(j.w.cb_Avancar->text(), QStringLiteral("Avançar >>"));
        QCOMPARE(j.w.cb_Cancelar->text(), QStringLiteral("Cancelar"));
        QCOMPARE(j.w.cb_Voltar->text(), QStringLiteral("<< Voltar"));
        QCOMPARE(j.w.cb_Conclui->text(), QStringLiteral("Concluir"));
        QCOMPARE(j.w.cb_cancel->text(), QStringLiteral("Cancelar"));
        QCOMPARE(j.w.lb_Pressione->text(), QStringLiteral("Pressione Concluir para Importar o arquivo"));
        QVERIFY(j.w.cb_Conclui->isEnabled());
        QVERIFY(j.w.cb_Voltar->isEnabled());
        QVERIFY(j.w.mm_Log->isReadOnly());
        QCOMPARE(j.w.mm_Log->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(j.w.mm_Log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(j.w.mm_Log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(j.w.diretorio(), QDir::cleanPath(QDir::homePath()));
        QVERIFY(DMImport);
    }

    void pastaEscolhidaNaArvoreListaSeusArquivos() {
        Janela j;
        // The files are written after the window opens, so they can only appear through the folder
        // selection made below.
        grava(ArquivoCarga().cabecalho(), QStringLiteral("carga1.txt"));
        grava(ArquivoCarga().cabecalho(), QStringLiteral("carga2.TXT"));
        // The subfolder must not show up in lb_Arq, which the exact comparison of names confirms.
        QVERIFY(QDir(m_pasta->path()).mkdir(QStringLiteral("sub")));
        auto* modelo = qobject_cast<QFileSystemModel*>(j.w.tv_Pastas->model());
        QVERIFY(modelo);
        // Changing the current index of the tree, without a click, is enough to move the window to
        // that folder.
        j.w.tv_Pastas->setCurrentIndex(modelo->index(m_pasta->path()));
        QCOMPARE(j.w.diretorio(), QDir::cleanPath(m_pasta->path()));
        QStringList nomes;
        for (int i = 0; i < j.w.lb_Arq->count(); ++i)
            nomes << j.w.lb_Arq->item(i)->text();
        QCOMPARE(nomes, (QStringList{QStringLiteral("carga1.txt"), QStringLiteral("carga2.TXT")}));
        // Listing files selects none of them.
        QVERIFY(j.w.arquivoEscolhido().isEmpty());
    }

    void avancarSemArquivoPede() {
        RoteiroInstalado roteiro;
        Janela j;
        grava(ArquivoCarga().cabecalho());
        j.w.defineDiretorio(m_pasta->path());
        // Shows that a file is on offer, so the message below comes from the missing choice and
        // not from an empty list.
        QCOMPARE(j.w.lb_Arq->count(), 1);
        j.clica(j.w.cb_Avancar);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Escolha o Nome do Arquivo!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QCOMPARE(j.w.pc_Import->currentIndex(), 0);
    }

    void duploCliqueAvancaEVoltar() {
        RoteiroInstalado roteiro;
        Janela j;
        // Written in reverse order to show that the list is sorted: a.txt ends up at row 0 and
        // b.txt at row 1.
        grava(ArquivoCarga().cabecalho(), QStringLiteral("b.txt"));
        grava(ArquivoCarga().cabecalho(), QStringLiteral("a.txt"));
        QVERIFY(j.escolhe(m_pasta->path(), QStringLiteral("b.txt")));
        QCOMPARE(j.w.lb_Arq->item(0)->text(), QStringLiteral("a.txt"));
        const QRect r = j.w.lb_Arq->visualItemRect(j.w.lb_Arq->item(1));
        QTest::mouseDClick(j.w.lb_Arq->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(j.w.pc_Import->currentIndex(), 1);
        QCOMPARE(j.w.arquivoEscolhido(), QDir(m_pasta->path()).filePath(QStringLiteral("b.txt")));
        j.clica(j.w.cb_Voltar);
        QCOMPARE(j.w.pc_Import->currentIndex(), 0);
        // With Avançar disabled a double click does nothing.
        j.w.cb_Avancar->setEnabled(false);
        // The rectangle computed earlier still points at b.txt, since the folder has not changed.
        QTest::mouseDClick(j.w.lb_Arq->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(j.w.pc_Import->currentIndex(), 0);
        QCOMPARE(roteiro->textos(), QStringList());
    }

    void importaEAvisaNoFimUmaVezCada() {
        RoteiroInstalado roteiro;
        Janela j;
        ArquivoCarga a;
        a.cabecalho()
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1")))
            .vazia()
            .produtor(nota(QStringLiteral("05/2005"), QStringLiteral("2")))
            .produtor(nota(QStringLiteral("01/2019"), QStringLiteral("3")))
            .produtor(nota(QStringLiteral("03/2020"), QStringLiteral("4")))
            .produtor(nota(QStringLiteral("04/2003"), QStringLiteral("5")))
            .linha(QStringLiteral("X"))
            .trailer(8, 0, 0, 5);
        // The file is written while the arguments are evaluated, hence before escolhe lists the
        // folder.
        QVERIFY(j.escolhe(m_pasta->path(), QFileInfo(grava(a)).fileName()));
        j.clica(j.w.cb_Avancar);
        QCOMPARE(j.w.pc_Import->currentIndex(), 1);
        j.clica(j.w.cb_Conclui);
        // The numbers in front of the messages are physical line positions that count the header.
        // Refused notes leave no entry in the log.
        QCOMPARE(j.log(), (QStringList{QStringLiteral("3 Linha Vazia"), QStringLiteral("8 Linha Ignorada"),
                                       QStringLiteral("Sumário Final!"),
                                       QStringLiteral("Quantidade de Registros: 00008"),
                                       QStringLiteral("Quantidade de KOVA - Regime Normal: 00000"),
                                       QStringLiteral("Quantidade de KOVA - Regime Estimativa: 00000"),
                                       QStringLiteral("Quantidade de KOVA - Produtor Rural: 00005")}));
        // Two notes are refused on each side of the accepted period, yet each notice appears once.
        // 01/2019 itself is already refused, as the single row counted below confirms.
        QCOMPARE(
            roteiro->textos(),
            (QStringList{
                QStringLiteral("Os documentos com referência anterior a 01/2006 não foram importados. "
                               "Utilize o programa da MERUL para realizar a importação destes documentos."),
                QStringLiteral(
                    "Os documentos com referência posterior a 01/2019 não foram importados. "
                    "Os contribuintes estão desobrigados a entregar o KOVA a partir de 01/2019.")}));
        for (const auto& m : roteiro->exibidas())
            QCOMPARE(m.titulo, QStringLiteral("Atenção"));
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 1);
        QCOMPARE(j.w.cb_cancel->text(), QStringLiteral("Fechar"));
        QVERIFY(j.w.cb_cancel->isEnabled());
        QVERIFY(!j.w.cb_Conclui->isEnabled());
        QVERIFY(!j.w.cb_Voltar->isEnabled());
        QCOMPARE(j.w.pb_Progresso->value(), j.w.pb_Progresso->maximum());
        // The file is imported once per opening of the window.
        j.clica(j.w.cb_Conclui);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 1);
        j.clica(j.w.cb_cancel);
        QVERIFY(!j.w.isVisible());
    }

    void arquivoQueNaoAbre() {
        RoteiroInstalado roteiro;
        Janela j;
        const QString caminho =
            grava(ArquivoCarga().cabecalho().produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1"))));
        QVERIFY(j.escolhe(m_pasta->path(), QFileInfo(caminho).fileName()));
        j.clica(j.w.cb_Avancar);
        // Removed after the file was chosen and the page advanced, so the failure can only surface
        // when Concluir tries to open it.
        QVERIFY(QFile::remove(caminho));
        j.clica(j.w.cb_Conclui);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Problemas para abrir este arquivo.")});
        QCOMPARE(j.log(), QStringList());
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 0);
        // Nothing was read: the user may go back and choose another file.
        QVERIFY(j.w.cb_Voltar->isEnabled());
        QVERIFY(j.w.cb_Conclui->isEnabled());
        QCOMPARE(j.w.cb_cancel->text(), QStringLiteral("Cancelar"));
    }

    void falhaDeUmRegistroEMostradaEOAnteriorFica() {
        RoteiroInstalado roteiro;
        auto& tratadores = TratadoresCarga();
        // A copy, not a reference: the table is shared by the whole process and has to be restored
        // after the test.
        const auto original = tratadores;
        // Makes a record of type Z throw, which gives a failure at a known line in the middle of
        // the file.
        tratadores.insert(QLatin1Char('Z'),
                          [](TImportacao&) { throw ErroRegra(QStringLiteral("Falha de teste.")); });
        Janela j;
        ArquivoCarga a;
        a.cabecalho()
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1")))
            .produtor(nota(QStringLiteral("01/2019"), QStringLiteral("2")))
            .linha(QStringLiteral("X"))
            .linha(QStringLiteral("Z"))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("3")));
        QVERIFY(j.escolhe(m_pasta->path(), QFileInfo(grava(a)).fileName()));
        j.clica(j.w.cb_Avancar);
        j.clica(j.w.cb_Conclui);
        // Put back before the checks below, because a failing QCOMPARE returns from the method at
        // once and would leave the throwing handler to later tests.
        tratadores = original;
        // The refused 01/2019 note gives no notice here: the closing notices and the summary are
        // not produced when the import stops on an error.
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Falha de teste.")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QCOMPARE(j.log(), QStringList{QStringLiteral("4 Linha Ignorada")});
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRNOTA = '1'")), 1);
        QVERIFY(j.w.cb_cancel->isEnabled());
        QVERIFY(!j.w.executando());
    }

    void naoFechaEnquantoImporta() {
        RoteiroInstalado roteiro;
        Janela j;
        ArquivoCarga a;
        a.cabecalho().produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1")));
        QVERIFY(j.escolhe(m_pasta->path(), QFileInfo(grava(a)).fileName()));
        j.clica(j.w.cb_Avancar);
        // Each flag starts at the value that fails its check, so the test cannot pass if the timer
        // never fires.
        bool tentou = false, fechou = true, cancelarHabilitado = true;
        // Runs from the events the import lets through.
        QTimer::singleShot(0, &j.w, [&] {
            tentou = true;
            cancelarHabilitado = j.w.cb_cancel->isEnabled();
            // fechou covers close() only. The effect of Escape is caught by the visibility check
            // after the import.
            QTest::keyClick(&j.w, Qt::Key_Escape);
            fechou = j.w.close();
        });
        // Returns only when the import has ended, which is why the timer has to be armed
        // beforehand.
        j.clica(j.w.cb_Conclui);
        QVERIFY(tentou);
        QVERIFY(!fechou);
        QVERIFY(!cancelarHabilitado);
        QVERIFY(j.w.isVisible());
        // The attempts to close did not interrupt the import, and once it is over the window
        // closes normally.
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 1);
        QVERIFY(j.w.close());
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included after
// the definition.
QTEST_MAIN(TestJanelaImportacao)
#include "test_janela_importacao.moc"
