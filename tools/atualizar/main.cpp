// Updater: installs a pending update that the program left in its temp folder.
//
//   atualizar <temp folder> <program folder>
//
// Every file of the temp folder (sub-folders too; the marker "arquivos.ini" aside)
// is first copied to a temporary name beside its target; only when all copies exist
// are they renamed over their targets, each in one rename, so that every name of the
// program folder exists at every moment (a killed run never leaves the program
// without a file it had). The file replaced is kept for the rollback under a second
// name, a link made before the rename. A failure at any point puts back what was
// there, so the program folder is either wholly updated or unchanged; what a killed
// run set aside is cleared by the next run before it starts. Afterwards the
// temp folder is emptied, the marker last. When the update cannot be installed the
// marker is renamed to "arquivos.ini.falha" (the program then starts normally) and
// the exit code is 1.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <filesystem>
#include <system_error>

namespace {

const QString Marcador = QStringLiteral("arquivos.ini");
const QString MarcadorFalha = QStringLiteral("arquivos.ini.falha");
const QString SufixoNovo = QStringLiteral(".atualizar-novo");
const QString SufixoAntigo = QStringLiteral(".atualizar-antigo");

QString comBarra(const QString& pasta) {
    const QString p = QDir::cleanPath(QDir(pasta).absolutePath());
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

std::filesystem::path caminho(const QString& p) {
    return std::filesystem::path(p.toStdString());
}

// Test hook: KOVA_ATUALIZAR_MATA_APOS=N kills the updater right after its Nth rename,
// as a crash or a power cut would stop it there.
int renomeacoesAteMorrer() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KOVA_ATUALIZAR_MATA_APOS", &ok);
    return ok ? n : 0;
}

bool renomeia(const QString& de, const QString& para) {
    static int restantes = renomeacoesAteMorrer();
    std::error_code erro;
    std::filesystem::rename(caminho(de), caminho(para), erro);
    if (restantes > 0 && --restantes == 0) std::raise(SIGKILL);
    return !erro;
}

bool existe(const QString& p) {
    const QFileInfo info(p);
    return info.exists() || info.isSymLink();
}

void remove(const QString& p) {
    std::error_code erro;
    std::filesystem::remove(caminho(p), erro);
}

struct Item {
    QString origem;
    QString alvo;
    bool copiado = false;  // alvo + SufixoNovo exists
    bool guardado = false; // the old alvo stands (also) at alvo + SufixoAntigo
    bool instalado = false;
};

class Instalacao {
public:
    Instalacao(QString temp, QString programa) : m_temp(std::move(temp)), m_programa(std::move(programa)) {}

    bool executa() {
        limpaSobras();
        if (!lista()) return false;
        for (Item& item : m_itens)
            if (!copia(item)) return desfaz();
        for (Item& item : m_itens)
            if (!instala(item)) return desfaz();
        for (const Item& item : m_itens)
            if (item.guardado) remove(item.alvo + SufixoAntigo);
        return true;
    }
    const QString& erro() const { return m_erro; }

private:
    bool falha(const QString& texto) {
        m_erro = texto;
        return false;
    }

    // What a killed run set aside (the files it replaced, the copies it had not yet
    // installed) goes before this run starts; the program folder's own names hold
    // either the old or the new file, and this run installs every file again.
    void limpaSobras() {
        QStringList sobras;
        QDirIterator it(m_programa, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (p.endsWith(SufixoAntigo) || p.endsWith(SufixoNovo)) sobras << p;
        }
        for (const QString& p : sobras)
            remove(p);
    }

    bool lista() {
        QStringList relativos;
        QDirIterator it(m_temp, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo info(p);
            if (info.isSymLink()) return falha(QStringLiteral("link na atualização: ") + p);
            if (!info.isFile()) continue;
            const QString rel = QDir(m_temp).relativeFilePath(p);
            if (rel == Marcador || rel == MarcadorFalha) continue;
            relativos << rel;
        }
        relativos.sort();
        for (const QString& rel : relativos)
            m_itens.push_back(Item{m_temp + rel, m_programa + rel});
        return true;
    }

    bool criaPasta(const QString& pasta) {
        QStringList niveis;
        for (QString p = pasta; !QFileInfo(p).exists() && p.startsWith(m_programa);
             p = QFileInfo(p).absolutePath())
            niveis.prepend(p);
        if (!QDir().mkpath(pasta) || !QFileInfo(pasta).isDir()) return false;
        m_pastasCriadas << niveis;
        return true;
    }

    bool copia(Item& item) {
        const QString pasta = QFileInfo(item.alvo).absolutePath();
        if (!QFileInfo(pasta).isDir() && !criaPasta(pasta))
            return falha(QStringLiteral("não foi possível criar a pasta ") + pasta);
        const QString novo = item.alvo + SufixoNovo;
        remove(novo);
        if (!QFile::copy(item.origem, novo)) return falha(QStringLiteral("não foi possível gravar ") + novo);
        item.copiado = true;
        // A file that replaces another keeps that file's permissions (an unpacked
        // program would otherwise lose its execute bit); a new file keeps its own.
        const QFileInfo anterior(item.alvo);
        const QFileDevice::Permissions permissoes =
            anterior.isFile() ? anterior.permissions() : QFileInfo(item.origem).permissions();
        QFile::setPermissions(novo, permissoes | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        return true;
    }

    // The old file gets a second name first (a link, or a copy where links are
    // refused), then the new one is renamed over it: the name never goes missing.
    bool instala(Item& item) {
        const QFileInfo atual(item.alvo);
        if (atual.isDir() && !atual.isSymLink())
            return falha(QStringLiteral("uma pasta ocupa o lugar do arquivo ") + item.alvo);
        if (existe(item.alvo)) {
            const QString antigo = item.alvo + SufixoAntigo;
            remove(antigo);
            std::error_code erro;
            if (atual.isSymLink())
                std::filesystem::copy_symlink(caminho(item.alvo), caminho(antigo), erro);
            else
                std::filesystem::create_hard_link(caminho(item.alvo), caminho(antigo), erro);
            if (erro && !atual.isSymLink()) {
                erro.clear();
                std::filesystem::copy_file(caminho(item.alvo), caminho(antigo), erro);
                if (!erro)
                    std::filesystem::permissions(
                        caminho(antigo), std::filesystem::status(caminho(item.alvo)).permissions(), erro);
            }
            if (erro) {
                remove(antigo);
                return falha(QStringLiteral("não foi possível guardar ") + item.alvo);
            }
            item.guardado = true;
        }
        if (!renomeia(item.alvo + SufixoNovo, item.alvo))
            return falha(QStringLiteral("não foi possível instalar ") + item.alvo);
        item.copiado = false;
        item.instalado = true;
        return true;
    }

    // Puts the program folder back as it was.
    bool desfaz() {
        for (auto it = m_itens.rbegin(); it != m_itens.rend(); ++it) {
            if (it->guardado && it->instalado)
                renomeia(it->alvo + SufixoAntigo, it->alvo);
            else if (it->guardado)
                remove(it->alvo + SufixoAntigo);
            else if (it->instalado)
                remove(it->alvo);
            if (it->copiado) remove(it->alvo + SufixoNovo);
        }
        for (auto p = m_pastasCriadas.crbegin(); p != m_pastasCriadas.crend(); ++p)
            QDir().rmdir(*p);
        return false;
    }

    QString m_temp;
    QString m_programa;
    std::vector<Item> m_itens;
    QStringList m_pastasCriadas;
    QString m_erro;
};

// Empties the temp folder; the marker goes last, once everything else is gone.
void esvazia(const QString& temp) {
    const QFileInfoList entradas =
        QDir(temp).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entradas) {
        if (info.fileName() == Marcador) continue;
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            remove(info.filePath());
    }
    remove(temp + Marcador);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "uso: atualizar <pasta temp> <pasta do programa>\n";
        return 2;
    }
    const QString temp = comBarra(args[1]);
    const QString programa = comBarra(args[2]);
    if (!QFileInfo::exists(temp + Marcador)) {
        err << "nenhuma atualização pendente em " << temp << "\n";
        return 2;
    }
    Instalacao instalacao(temp, programa);
    if (!instalacao.executa()) {
        err << "atualização não instalada: " << instalacao.erro() << "\n";
        // The marker is set aside so that the program starts again normally.
        remove(temp + MarcadorFalha);
        renomeia(temp + Marcador, temp + MarcadorFalha);
        return 1;
    }
    esvazia(temp);
    return 0;
}
