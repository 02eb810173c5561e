#include "UArquivosAtualizacao.h"
#include "UPlanoAtualizacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ArquivosAtualizacao;

// The rules the download and the updater share, on real folders.
class TestArquivosAtualizacao : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_raiz; // with "/" at the end

    static void grava(const QString& caminho, const QByteArray& dados) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(dados), qint64(dados.size()));
    }
    static QByteArray le(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_raiz = QFileInfo(m_dir->path()).canonicalFilePath() + QLatin1Char('/');
    }
    void cleanup() { m_dir.reset(); }

    void comBarra_data() {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("vazia") << QString() << QString();
        QTest::newRow("sem barra") << QStringLiteral("/a/b") << QStringLiteral("/a/b/");
        QTest::newRow("com barra") << QStringLiteral("/a/b/") << QStringLiteral("/a/b/");
        QTest::newRow("barras repetidas e pontos")
            << QStringLiteral("/a//c/../b/./") << QStringLiteral("/a/b/");
        QTest::newRow("raiz") << QStringLiteral("/") << QStringLiteral("/");
        QTest::newRow("relativa") << QStringLiteral("temp") << QDir::currentPath() + QStringLiteral("/temp/");
    }

    void comBarra() {
        QFETCH(QString, pasta);
        QFETCH(QString, esperada);
        QCOMPARE(ComBarra(pasta), esperada);
    }

    // Inside a folder, links resolved: a link that leads out is outside, one that
    // leads in from outside is inside, a path not yet there is judged by its folder,
    // and a folder whose name begins like another's is not inside it.
    void dentroDe_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<bool>("dentro");
        QTest::newRow("a própria pasta") << QStringLiteral("prog") << true;
        QTest::newRow("arquivo") << QStringLiteral("prog/a.txt") << true;
        QTest::newRow("ainda não existe") << QStringLiteral("prog/nova/sub/b.txt") << true;
        QTest::newRow("por um link para fora") << QStringLiteral("prog/saida/x.txt") << false;
        QTest::newRow("link para fora, ele mesmo") << QStringLiteral("prog/saida") << false;
        QTest::newRow("por um link de fora para dentro") << QStringLiteral("entrada/a.txt") << true;
        QTest::newRow("nome que começa igual") << QStringLiteral("prog2/a.txt") << false;
        QTest::newRow("acima") << QStringLiteral("prog/../fora/x.txt") << false;
    }

    void dentroDe() {
        QFETCH(QString, caminho);
        QFETCH(bool, dentro);
        grava(m_raiz + QStringLiteral("prog/a.txt"), "a");
        grava(m_raiz + QStringLiteral("prog2/a.txt"), "a");
        grava(m_raiz + QStringLiteral("fora/x.txt"), "x");
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora"), m_raiz + QStringLiteral("prog/saida")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("prog"), m_raiz + QStringLiteral("entrada")));
        QCOMPARE(DentroDe(m_raiz + caminho, m_raiz + QStringLiteral("prog")), dentro);
        QCOMPARE(DentroDe(m_raiz + caminho, m_raiz + QStringLiteral("prog/")), dentro);
    }

    // Only a plain file counts: not a link (even to a file), a folder, a fifo, nor
    // nothing; a fifo is judged without being opened.
    void arquivoComum() {
        grava(m_raiz + QStringLiteral("arquivo"), "x");
        QVERIFY(QDir().mkpath(m_raiz + QStringLiteral("pasta")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("arquivo"), m_raiz + QStringLiteral("ligacao")));
        QCOMPARE(::mkfifo(QFile::encodeName(m_raiz + QStringLiteral("fila")).constData(), 0644), 0);
        QVERIFY(ArquivoComum(m_raiz + QStringLiteral("arquivo")));
        for (const QString& nome : {QStringLiteral("pasta"), QStringLiteral("ligacao"),
                                    QStringLiteral("fila"), QStringLiteral("nada")})
            QVERIFY2(!ArquivoComum(m_raiz + nome), qPrintable(nome));
    }

    // A link goes as a link, a dangling one too; what it leads to stays.
    void removeLigacaoComoLigacao() {
        grava(m_raiz + QStringLiteral("fora/alvo.txt"), "fica");
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora/alvo.txt"), m_raiz + QStringLiteral("ligacao")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora"), m_raiz + QStringLiteral("pasta")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("nenhum"), m_raiz + QStringLiteral("quebrada")));
        for (const QString& nome : {QStringLiteral("ligacao"), QStringLiteral("pasta"),
                                    QStringLiteral("quebrada"), QStringLiteral("nunca existiu")}) {
            QVERIFY2(Remove(m_raiz + nome), qPrintable(nome));
            QVERIFY(!Existe(m_raiz + nome));
        }
        QCOMPARE(le(m_raiz + QStringLiteral("fora/alvo.txt")), QByteArray("fica"));
        // A folder with something in it is no name Remove takes away.
        QVERIFY(!Remove(m_raiz + QStringLiteral("fora")));
    }

    // Emptying the temp folder: everything goes (folders with what they hold, links
    // as links) but the names kept, and those only as plain files; what a link leads
    // to stays.
    // What a journal says, by its last lines; one that cannot be read as a file is
    // never taken for absent nor for one that says its update is installed. A
    // download marks a journal "F" as naming only leftovers before it empties the
    // folder.
    void leDiario_data() {
        QTest::addColumn<QByteArray>("texto"); // "<pasta>": a folder under the name
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("depoisDoDownload"); // empty: the download does nothing
        QTest::newRow("ausente") << QByteArray() << int(EstadoDiario::Ausente) << QByteArray();
        QTest::newRow("em curso") << QByteArray("P\tnovo\nN\tnovo/a\nA\tb\n") << int(EstadoDiario::EmCurso)
                                  << QByteArray("P\tnovo\nN\tnovo/a\nA\tb\n");
        QTest::newRow("concluído") << QByteArray("A\tb\nF\n") << int(EstadoDiario::Concluido)
                                   << QByteArray("A\tb\nF\nR\n");
        QTest::newRow("concluído, vazio")
            << QByteArray("F\n") << int(EstadoDiario::Concluido) << QByteArray("F\nR\n");
        QTest::newRow("só restos") << QByteArray("A\tb\nF\nR\n") << int(EstadoDiario::SoRestos)
                                   << QByteArray("A\tb\nF\nR\n");
        QTest::newRow("F no meio") << QByteArray("F\nA\tb\n") << int(EstadoDiario::EmCurso)
                                   << QByteArray("F\nA\tb\n");
        QTest::newRow("pasta") << QByteArray("<pasta>") << int(EstadoDiario::Ilegivel) << QByteArray();
    }
    void leDiario() {
        QFETCH(QByteArray, texto);
        QFETCH(int, estado);
        QFETCH(QByteArray, depoisDoDownload);
        const QString temp = m_raiz + QStringLiteral("temp/");
        QVERIFY(QDir().mkpath(temp));
        if (texto == "<pasta>")
            QVERIFY(QDir().mkpath(temp + Diario + QStringLiteral("/x")));
        else if (!texto.isEmpty())
            grava(temp + Diario, texto);
        grava(temp + QStringLiteral("a.dat"), "da atualização anterior");
        QCOMPARE(int(LeDiario(temp + Diario)), estado);
        QCOMPARE(DiarioConcluido(temp + Diario),
                 estado == int(EstadoDiario::Concluido) || estado == int(EstadoDiario::SoRestos));
        QVERIFY(PreparaPastaParaObter(temp));
        QCOMPARE(le(temp + Diario), depoisDoDownload);
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 depoisDoDownload.isEmpty() ? QStringList() : QStringList{Diario});
    }

    void esvaziaPasta() {
        const QString temp = m_raiz + QStringLiteral("temp/");
        grava(m_raiz + QStringLiteral("fora/dentro.txt"), "fica");
        grava(temp + QStringLiteral("atualizar.diario"), "A\tkova\n");
        grava(temp + QStringLiteral("a.txt"), "a");
        grava(temp + QStringLiteral("sub/b.txt"), "b");
        QVERIFY(QDir().mkpath(temp + QStringLiteral("arquivos.ini")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora"), temp + QStringLiteral("ligada")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora/dentro.txt"), temp + QStringLiteral("kova.ini")));
        EsvaziaPasta(temp, {Diario, Marcador, QStringLiteral("kova.ini")});
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("atualizar.diario")});
        QCOMPARE(le(m_raiz + QStringLiteral("fora/dentro.txt")), QByteArray("fica"));
    }

    // Folders made up to a limit: each level created is recorded, top first, the
    // ones that were there are not, and none above the limit.
    void criaPastas() {
        const QString prog = m_raiz + QStringLiteral("prog/");
        QVERIFY(QDir().mkpath(prog + QStringLiteral("ja")));
        QStringList criadas{QStringLiteral("antes")};
        QVERIFY(CriaPastas(prog + QStringLiteral("ja/um/dois"), prog, criadas));
        QCOMPARE(criadas, (QStringList{QStringLiteral("antes"), prog + QStringLiteral("ja/um"),
                                       prog + QStringLiteral("ja/um/dois")}));
        QVERIFY(QFileInfo(prog + QStringLiteral("ja/um/dois")).isDir());
        // A file in a level's place: nothing is made, and nothing is recorded.
        grava(prog + QStringLiteral("arquivo"), "x");
        QStringList nenhuma;
        QVERIFY(!CriaPastas(prog + QStringLiteral("arquivo/sub"), prog, nenhuma));
        QCOMPARE(nenhuma, QStringList());
    }

    // The updater's listing of an update: its own files at the top are left out, a
    // link or a fifo in it refuses it, its files come sorted.
    void listaDoPlano_data() {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("só arquivos") << QString() << QString();
        QTest::newRow("um link") << QStringLiteral("ligacao") << QStringLiteral("link na atualização: ");
        QTest::newRow("uma fifo") << QStringLiteral("fila") << QStringLiteral("não é um arquivo: fila");
        QTest::newRow("nome do atualizador")
            << QStringLiteral("sub/x.Atualizar-Antigo") << QStringLiteral("nome reservado ao atualizador");
    }

    void listaDoPlano() {
        QFETCH(QString, extra);
        QFETCH(QString, motivo);
        const QString temp = m_raiz + QStringLiteral("temp/");
        const QString prog = m_raiz + QStringLiteral("prog/");
        QVERIFY(QDir().mkpath(prog));
        grava(temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(temp + QStringLiteral("atualizar.motivo"), "velho");
        grava(temp + QStringLiteral("z.txt"), "z");
        grava(temp + QStringLiteral("sub/a.txt"), "a");
        if (extra == QStringLiteral("ligacao"))
            QVERIFY(QFile::link(temp + QStringLiteral("z.txt"), temp + extra));
        else if (extra == QStringLiteral("fila"))
            QCOMPARE(::mkfifo(QFile::encodeName(temp + extra).constData(), 0644), 0);
        else if (!extra.isEmpty())
            grava(temp + extra, "x");
        const PlanoAtualizacao plano(temp, prog);
        QStringList relativos;
        const QString recusa = plano.lista(relativos);
        if (motivo.isEmpty()) {
            QCOMPARE(recusa, QString());
            QCOMPARE(relativos, (QStringList{QStringLiteral("sub/a.txt"), QStringLiteral("z.txt")}));
            QCOMPARE(plano.confere(relativos), QString());
        } else {
            QVERIFY2(recusa.contains(motivo), qPrintable(recusa));
        }
    }

    // The targets of a plan: inside the program folder, not through a link out, not
    // into the temp folder, not over a fifo, and no two reaching one file.
    void confereAlvos_data() {
        QTest::addColumn<QString>("relativo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("por um link para fora")
            << QStringLiteral("saida/x.txt") << QStringLiteral("fora da pasta");
        QTest::newRow("na pasta temporária")
            << QStringLiteral("temp/x.txt") << QStringLiteral("pasta temporária");
        QTest::newRow("sobre uma fifo") << QStringLiteral("fila") << QStringLiteral("não é um arquivo comum");
        QTest::newRow("dois para um")
            << QStringLiteral("doc/a.txt") << QStringLiteral("levam ao mesmo arquivo");
        QTest::newRow("nome reservado ao lado")
            << QStringLiteral("b.txt") << QStringLiteral("tem um nome reservado ao atualizador");
    }

    void confereAlvos() {
        QFETCH(QString, relativo);
        QFETCH(QString, motivo);
        const QString prog = m_raiz + QStringLiteral("prog/");
        const QString temp = prog + QStringLiteral("temp/");
        grava(prog + QStringLiteral("Help/a.txt"), "a");
        grava(prog + QStringLiteral("b.txt"), "b");
        grava(prog + QStringLiteral("b.txt.atualizar-novo"), "do usuário");
        QVERIFY(QDir().mkpath(temp));
        QVERIFY(QDir().mkpath(m_raiz + QStringLiteral("fora")));
        QVERIFY(QFile::link(m_raiz + QStringLiteral("fora"), prog + QStringLiteral("saida")));
        QVERIFY(QFile::link(QStringLiteral("Help"), prog + QStringLiteral("doc")));
        QCOMPARE(::mkfifo(QFile::encodeName(prog + QStringLiteral("fila")).constData(), 0644), 0);
        const PlanoAtualizacao plano(temp, prog);
        const QString recusa = plano.confere({QStringLiteral("Help/a.txt"), relativo});
        QVERIFY2(recusa.contains(motivo), qPrintable(recusa));
        QCOMPARE(plano.confere({QStringLiteral("Help/a.txt"), QStringLiteral("novo/c.txt")}), QString());
    }
};

QTEST_GUILESS_MAIN(TestArquivosAtualizacao)
#include "test_arquivos_atualizacao.moc"
