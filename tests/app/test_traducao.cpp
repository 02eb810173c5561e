// Qt's own texts are shown in Brazilian Portuguese once the program loads Qt's
// translation: a file dialog's buttons, its list's names and dates, an edit's
// context menu. The test runs under an English system locale (C.UTF-8).

#include "AmbienteTeste.h"
#include "ConfiguracaoImpressao.h"
#include "DestinoPdf.h"
#include "DialogoArquivo.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "KovaApplication.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "UPrincip.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
QStringList textos(const QList<QAction*>& acoes) {
    QStringList r;
    for (const QAction* a : acoes)
        if (!a->isSeparator()) r << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return r;
}

// The type and date texts of the row of a name in a file dialog's list.
void leLinhaDoDialogo(QFileDialog& d, const QString& nome, QString& tipo, QString& data) {
    auto* lista = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(lista);
    QAbstractItemModel* m = lista->model();
    const auto linha = [&] {
        for (int r = 0; r < m->rowCount(lista->rootIndex()); ++r)
            if (m->index(r, 0, lista->rootIndex()).data().toString() == nome) return r;
        return -1;
    };
    QTRY_VERIFY(linha() >= 0);
    tipo = m->index(linha(), 2, lista->rootIndex()).data().toString();
    data = m->index(linha(), 3, lista->rootIndex()).data().toString();
}

// Shows a file dialog and lists what it cuts: a head of its list narrower than its
// text, a date as the list writes it, columns beyond the list's width, a place of
// the sidebar narrower than its name. The heads are added to `cabecalhos`.
QStringList cortadosNoDialogo(QDialog& d, QStringList& cabecalhos) {
    QStringList cortados;
    auto* lista = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!lista) return {QStringLiteral("sem lista")};
    d.show();
    if (!QTest::qWaitForWindowExposed(&d)) cortados << QStringLiteral("janela não mostrada");
    QHeaderView* cabecalho = lista->header();
    const int margem = 2 * cabecalho->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecalho);
    for (int c = 0; c < cabecalho->count(); ++c) {
        const QString titulo = lista->model()->headerData(c, Qt::Horizontal).toString();
        cabecalhos << titulo;
        const int largura = cabecalho->sectionSize(c);
        if (largura < cabecalho->sectionSizeHint(c) ||
            largura < cabecalho->fontMetrics().horizontalAdvance(titulo) + margem)
            cortados << QStringLiteral("%1 (%2)").arg(titulo).arg(largura);
    }
    const QString data = QStringLiteral("13/12/2026 10:30");
    if (cabecalho->sectionSize(3) < lista->fontMetrics().horizontalAdvance(data) + margem) cortados << data;
    // The dialog is wide enough for the list to show every column.
    QApplication::processEvents();
    if (cabecalho->length() > lista->viewport()->width())
        cortados
            << QStringLiteral("lista de %1 em %2").arg(cabecalho->length()).arg(lista->viewport()->width());
    // Each place of the sidebar shows its name whole.
    auto* lateral = d.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!lateral) return cortados << QStringLiteral("sem lateral");
    QAbstractItemModel* lugares = lateral->model();
    if (lugares->rowCount() == 0) cortados << QStringLiteral("lateral vazia");
    for (int r = 0; r < lugares->rowCount(); ++r) {
        const QModelIndex i = lugares->index(r, 0);
        if (lateral->sizeHintForIndex(i).width() > lateral->viewport()->width())
            cortados << QStringLiteral("lateral: %1 (%2 em %3)")
                            .arg(i.data().toString())
                            .arg(lateral->sizeHintForIndex(i).width())
                            .arg(lateral->viewport()->width());
    }
    return cortados;
}
// The types of the rows a file dialog lists, once the folder has listed `linhas`
// rows; what its type column cuts of the widest is added to `cortados`.
void tiposDoDialogo(QDialog& d, int linhas, QStringList& tipos, QStringList& cortados) {
    auto* lista = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(lista);
    if (!d.isVisible()) d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QAbstractItemModel* m = lista->model();
    const auto le = [&] {
        tipos.clear();
        for (int r = 0; r < m->rowCount(lista->rootIndex()); ++r)
            tipos << m->index(r, 2, lista->rootIndex()).data().toString();
        return !tipos.contains(QString()) && tipos.size() == linhas;
    };
    QTRY_VERIFY(le());
    // A cell's text is elided when it is wider than the cell less the item's margins.
    const int margem = 2 * (lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1);
    QString maior;
    for (const QString& t : std::as_const(tipos))
        if (lista->fontMetrics().horizontalAdvance(t) > lista->fontMetrics().horizontalAdvance(maior))
            maior = t;
    const int precisa = lista->fontMetrics().horizontalAdvance(maior) + margem;
    QHeaderView* cabecalho = lista->header();
    // The rows come in after the dialog is shown: the column follows them.
    if (!QTest::qWaitFor([&] { return cabecalho->sectionSize(2) >= precisa; }))
        cortados << QStringLiteral("%1 (%2 em %3)").arg(maior).arg(precisa).arg(cabecalho->sectionSize(2));
    QApplication::processEvents();
    if (cabecalho->length() > lista->viewport()->width())
        cortados
            << QStringLiteral("lista de %1 em %2").arg(cabecalho->length()).arg(lista->viewport()->width());
}
} // namespace

class TestTraducao : public QObject {
    Q_OBJECT

    // Qt's file dialog keeps its list's column widths in the user's "QtProject"
    // settings: the test keeps its own, so no earlier run decides them.
    QTemporaryDir m_configuracaoQt;

private slots:
    void initTestCase() {
        QVERIFY(m_configuracaoQt.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configuracaoQt.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_configuracaoQt.path());
        QVERIFY2(CarregaTraducaoQt(*QCoreApplication::instance()),
                 "Qt's pt_BR translation is missing: run scripts/install-deps.sh (qt6-translations-l10n)");
    }

    void dialogoDeArquivo() {
        QFileDialog d(nullptr, QStringLiteral("Abrir arquivo"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.show();
        auto* botoes = d.findChild<QDialogButtonBox*>();
        QVERIFY(botoes);
        QStringList r;
        for (const QAbstractButton* b : botoes->buttons())
            r << b->text().remove(QLatin1Char('&'));
        r.sort();
        QCOMPARE(r, (QStringList{QStringLiteral("Abrir"), QStringLiteral("Cancelar")}));
        d.setAcceptMode(QFileDialog::AcceptSave);
        QVERIFY(botoes->button(QDialogButtonBox::Open) || botoes->button(QDialogButtonBox::Save));
        const QAbstractButton* salvar = botoes->button(QDialogButtonBox::Save)
                                            ? botoes->button(QDialogButtonBox::Save)
                                            : botoes->button(QDialogButtonBox::Open);
        QCOMPARE(salvar->text().remove(QLatin1Char('&')), QStringLiteral("Salvar"));
    }

    void localePadrao() {
        QVERIFY2(QLocale::system().name() != QLatin1String("pt_BR"), "the test needs another system locale");
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        QCOMPARE(QLocale().toString(QDate(2026, 12, 13), QStringLiteral("d MMMM")),
                 QStringLiteral("13 dezembro"));
    }

    // The program's own file dialog names a folder and writes dates in Portuguese.
    void listaDoDialogoDoPrograma() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        QVERIFY(QDir(Pastas::DirVOR()).mkdir(QStringLiteral("Antigos")));
        QFile vor(Pastas::DirVOR() + QStringLiteral("KOVA2010051.VOR"));
        QVERIFY(vor.open(QIODevice::WriteOnly));
        QVERIFY(vor.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 30)),
                                QFileDevice::FileModificationTime));
        vor.close();
        QString tipoPasta, dataPasta, tipoArquivo, dataArquivo;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& dlg = dynamic_cast<QFileDialog&>(d);
            leLinhaDoDialogo(dlg, QStringLiteral("Antigos"), tipoPasta, dataPasta);
            leLinhaDoDialogo(dlg, QStringLiteral("KOVA2010051.VOR"), tipoArquivo, dataArquivo);
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        QCOMPARE(tipoPasta, QStringLiteral("Pasta"));
        QCOMPARE(dataArquivo, QStringLiteral("13/12/2026 10:30"));
        QVERIFY2(!dataPasta.contains(QLatin1String("Dec")), qPrintable(dataPasta));
    }

    // Every file dialog the program opens (the transmission's, the mirror's PDF)
    // shows the heads of its list whole in Portuguese, and a date as the list
    // writes it ("Data de modificação" was cut to "Data de modificaç"), is wide
    // enough to show every column, and its sidebar writes every place whole.
    void colunasDoDialogoCabem() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        QStringList cabecalhos, cortados;
        GanchoModalTeste modal([&](QDialog& d) {
            cortados << cortadosNoDialogo(d, cabecalhos);
            d.hide();
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        ConfiguracaoImpressao configuracao;
        {
            DestinoPdf pdf(configuracao);
            QVERIFY_THROWS_EXCEPTION(Abortar,
                                     pdf.iniciaTrabalho(QStringLiteral("Espelho"), Orientacao::Retrato));
        }
        QCOMPARE(modal.classes, (QStringList{QStringLiteral("QFileDialog"), QStringLiteral("QFileDialog")}));
        QCOMPARE(cabecalhos.size(), 8);
        QVERIFY2(cabecalhos.contains(QString::fromUtf8("Data de modificação")),
                 qPrintable(cabecalhos.join('|')));
        QCOMPARE(cortados, QStringList());
    }

    // The type column writes the types it lists whole: Qt sized it for a short English
    // type ("mp3Folder") and cut the Portuguese ones ("Doc...xto", "Reg...ivo"). The
    // transmission's dialog (a folder and a delivery file) and a dialog of the
    // program without a filter (text, log, PDF, a folder).
    void colunaTipoCabe() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        const auto grava = [](const QString& caminho, const QByteArray& conteudo) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        };
        QVERIFY(QDir(Pastas::DirVOR()).mkdir(QStringLiteral("Antigos")));
        grava(Pastas::DirVOR() + QStringLiteral("KOVA2010051.VOR"), QByteArray());
        QStringList tiposVor, cortados;
        GanchoModalTeste modal([&](QDialog& d) {
            tiposDoDialogo(d, 2, tiposVor, cortados);
            d.hide();
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        QCOMPARE(modal.classes, QStringList{QStringLiteral("QFileDialog")});
        // A delivery file goes by the program's name for it, whatever the system calls
        // its extension.
        tiposVor.sort();
        QCOMPARE(tiposVor, (QStringList{QStringLiteral("Arquivo VOR"), QStringLiteral("Pasta")}));

        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("Antigos")));
        grava(pasta.filePath(QStringLiteral("LEIAME.txt")), "Leia-me\n");
        grava(pasta.filePath(QStringLiteral("kova.log")), "linha\n");
        grava(pasta.filePath(QStringLiteral("espelho.pdf")), "%PDF-1.4\n");
        QFileDialog dialogo(nullptr, QStringLiteral("Abrir arquivo"), pasta.path());
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        PreparaDialogoArquivo(dialogo);
        QStringList tipos;
        tiposDoDialogo(dialogo, 4, tipos, cortados);
        tipos.sort();
        QCOMPARE(tipos, (QStringList{QStringLiteral("Documento PDF"), QStringLiteral("Documento de Texto"),
                                     QStringLiteral("Pasta"), QStringLiteral("Registro de aplicativo")}));
        QCOMPARE(cortados, QStringList());
    }

    // The "…" of the printer set-up (the mirror dialog's "Impressora") chooses the
    // output file in one of the program's file dialogs: dates in Portuguese, heads
    // and sidebar whole. The file chosen there is the printer set-up's output file.
    void arquivoDaImpressora() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        QFile pdf(pasta.filePath(QStringLiteral("espelho.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        QVERIFY(pdf.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 30)),
                                QFileDevice::FileModificationTime));
        pdf.close();
        // A sidebar left narrow by an earlier file dialog (Qt keeps its width in its
        // own settings, shared by every file dialog) still writes its places whole.
        {
            QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
            qt.beginGroup(QStringLiteral("FileDialog"));
            qt.setValue(QStringLiteral("sidebarWidth"), 24);
        }
        ConfiguracaoImpressao& configuracao = ConfiguracaoImpressao::atual();
        const ConfiguracaoImpressao antes = configuracao;
        configuracao.destino = ConfiguracaoImpressao::Destino::Pdf;
        configuracao.arquivoEscolhido.clear();
        configuracao.ultimoPdf = pdf.fileName();

        // A file dialog that does not come through the program's way of showing
        // dialogs is Qt's own: it is noted and closed, so the test goes on.
        QStringList alheios;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                f && !f->property("vistoPeloTeste").toBool()) {
                alheios << f->windowTitle();
                f->reject();
            }
        });
        vigia.start(50);

        QStringList cabecalhos, cortados;
        QString tipo, data, campoAntes, campoDepois;
        const QString novo = pasta.filePath(QStringLiteral("novo.pdf"));
        GanchoModalTeste modal([&](QDialog& d) {
            if (auto* escolha = qobject_cast<QFileDialog*>(&d)) {
                escolha->setProperty("vistoPeloTeste", true);
                cortados << cortadosNoDialogo(d, cabecalhos);
                leLinhaDoDialogo(*escolha, QStringLiteral("espelho.pdf"), tipo, data);
                // The new name typed in the dialog's name field.
                if (auto* nome = escolha->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    nome->selectAll();
                    QTest::keyClicks(nome, QStringLiteral("novo.pdf"));
                }
                d.hide();
                return int(QDialog::Accepted);
            }
            if (qobject_cast<QPrintDialog*>(&d)) {
                JanelaTeste(d).mostra();
                auto* campo = d.findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* botao = d.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
                if (!campo || !botao) return int(QDialog::Rejected);
                campoAntes = campo->text();
                QTest::mouseClick(botao, Qt::LeftButton);
                // Qt's own file dialog, if any, is shown modally inside the click.
                campoDepois = campo->text();
                return int(QDialog::Rejected);
            }
            JanelaTeste(d).mostra();
            auto* impressora = d.findChild<QPushButton*>(QStringLiteral("config"));
            if (impressora) QTest::mouseClick(impressora, Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        janela.acao(QStringLiteral("Espelho1"))->trigger();
        vigia.stop();
        configuracao = antes;
        QCOMPARE(alheios, QStringList());
        QCOMPARE(modal.classes, (QStringList{QStringLiteral("TF_Espelho"), QStringLiteral("QPrintDialog"),
                                             QStringLiteral("QFileDialog")}));
        QCOMPARE(campoAntes, pdf.fileName());
        QCOMPARE(campoDepois, novo);
        QCOMPARE(data, QStringLiteral("13/12/2026 10:30"));
        QVERIFY2(cabecalhos.contains(QStringLiteral("Tipo")), qPrintable(cabecalhos.join('|')));
        QCOMPARE(cortados, QStringList());
    }

    void menuDoCampo() {
        QLineEdit e;
        e.setText(QStringLiteral("texto"));
        std::unique_ptr<QMenu> menu(e.createStandardContextMenu());
        const QStringList t = textos(menu->actions());
        for (const char* esperado : {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Selecionar Tudo"})
            QVERIFY2(t.contains(QString::fromUtf8(esperado), Qt::CaseInsensitive),
                     qPrintable(t.join(QLatin1String(" | "))));
    }
};

QTEST_MAIN(TestTraducao)
#include "test_traducao.moc"
