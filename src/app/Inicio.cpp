#include "Inicio.h"

#include "Banco.h"
#include "Erros.h"
#include "Lancador.h"
#include "Mensagens.h"
#include "Pastas.h"
#include "UApresent.h"
#include "UArquivosAtualizacao.h"
#include "UAtualizaEsquema.h"
#include "UCargaReferencia.h"
#include "UEsquema.h"
#include "UPrincip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
void CarregaReferenciasVazias() {
    // One look at the tables answers at every start; the files are read only for a
    // table that is still empty (a new database).
    const QString pasta = PastaSeed();
    if (!pasta.isEmpty()) CarregaTabelasReferencia(Banco::principal(), pasta);
}
} // namespace

TravaInstancia::TravaInstancia(const QString& caminho) {
    const QByteArray nome = QFile::encodeName(caminho);
    m_fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_estado = (errno == EWOULDBLOCK) ? Estado::EmUso : Estado::Falha;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_estado = Estado::Obtida;
    // The file stays in place when the program ends: removing it could let two
    // copies hold locks on two different files of the same name.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t escritos = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
    }
}

TravaInstancia::~TravaInstancia() {
    if (m_fd >= 0) ::close(m_fd);
}

Inicio::Inicio() = default;

Inicio::~Inicio() {
    m_principal.reset();
    if (m_abriuBanco && Banco::principalAberto()) Banco::fechaPrincipal();
}

QString Inicio::arquivoTrava() {
    return Pastas::DirExe() + QStringLiteral("kova.lock");
}

QString Inicio::marcadorAtualizacao() {
    return Pastas::DirTemp() + ArquivosAtualizacao::Marcador;
}

QString Inicio::diarioAtualizacao() {
    return Pastas::DirTemp() + ArquivosAtualizacao::Diario;
}

const QString Inicio::MensagemAtualizacaoNaoDesfeita =
    QStringLiteral("A última atualização do programa não foi concluída e não pôde ser desfeita: "
                   "alguns arquivos do programa podem ser da versão anterior e outros da nova.\r"
                   "A correção será tentada novamente a cada início do programa. Se o programa "
                   "apresentar problemas, reinstale o aplicativo.");

const QString Inicio::MensagemAtualizadorNaoIniciado =
    QStringLiteral("Não foi possível iniciar o atualizador do programa:\r\r");

Inicio::Resultado Inicio::executa() {
    // 1. Shared state: folders and the table registry.
    Pastas::InicializaPastas();
    RegistraEsquema();

    // 2. One copy at a time. The lock is taken before the database is touched, so a
    //    second copy opens nothing.
    m_trava = std::make_unique<TravaInstancia>(arquivoTrava());
    if (m_trava->estado() == TravaInstancia::Estado::EmUso) {
        m_trava.reset();
        Mensagens::mostra(QStringLiteral("Já existe uma janela da KOVA sendo executada!"),
                          QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return Resultado::OutraInstancia;
    }
    // A work root where the lock cannot even be created is as unusable as a
    // database that cannot be opened.
    if (m_trava->estado() == TravaInstancia::Estado::Falha) {
        m_trava.reset();
        Mensagens::mostra(QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados."),
                          QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return Resultado::ErroBancoDados;
    }

    // 4. The database.
    try {
        Banco::abrePrincipal(Pastas::DirTabelas());
        m_abriuBanco = true;
    } catch (const std::exception&) {
        Mensagens::mostra(QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados."),
                          QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return Resultado::ErroBancoDados;
    }

    // 5. Splash window.
    auto* apresentacao = new TF_Apresent;
    apresentacao->show();
    QApplication::processEvents();

    // 6. Schema upgrades: a failing one does not stop the start-up.
    try {
        AtualizaEsquemaInicio(Pastas::DirTabelas());
    } catch (const std::exception&) {
    }

    // Reference tables that are still empty (a new database) get the rows shipped
    // with the program; a failure is shown and the start goes on.
    protegido([] { CarregaReferenciasVazias(); });

    // 7. Temp folder.
    QDir().mkpath(Pastas::DirTemp());

    // 8. A downloaded update waits: hand over to the updater, which installs the
    //    temp folder's files into the program's folder. The main window is still
    //    created below, so the start-up purge runs all the same.
    bool atualizacao = QFileInfo::exists(marcadorAtualizacao());
    const QString atualizador = Pastas::arquivoDoPrograma(QStringLiteral("atualizar"));
    //    An updater that cannot be started would end every start here, silently:
    //    its marker goes (the next download empties the rest), this start says so
    //    and goes on. What it says follows the updater's journal: an update whose
    //    journal says it was wholly installed is installed, whatever is left of its
    //    clean-up (which the next download's run finishes).
    bool dito = false;
    if (atualizacao) {
        if (!Lancador::inicia(atualizador, {Pastas::DirTemp(), Pastas::DirPrograma()})) {
            const bool instalada = ArquivosAtualizacao::AtualizacaoJaInstalada(Pastas::DirTemp());
            ArquivosAtualizacao::RemoveTudo(marcadorAtualizacao());
            Mensagens::mostra(MensagemAtualizadorNaoIniciado + QDir::toNativeSeparators(atualizador) +
                                  (instalada ? QStringLiteral("\r\rA atualização obtida já foi instalada; os "
                                                              "arquivos que ela deixou serão removidos na "
                                                              "próxima atualização.")
                                             : QStringLiteral("\r\rA atualização obtida não foi instalada.")),
                              QStringLiteral("Erro!"), Mensagens::Icone::Erro);
            atualizacao = false;
            dito = true;
        }
    }
    //    A journal without "F" and no update waiting: an update that could be
    //    neither installed nor undone, and the program folder may mix files of two
    //    versions. The updater is run to undo it, and waited for, at every start
    //    while it stands (so that a journal that can never be undone does not end
    //    every start). A journal that cannot be read is handed over alike: the
    //    updater tells whether it is done.
    const auto pendenteDeDesfazer = [] {
        const auto estado = ArquivosAtualizacao::LeDiario(diarioAtualizacao());
        return estado == ArquivosAtualizacao::EstadoDiario::EmCurso ||
               estado == ArquivosAtualizacao::EstadoDiario::Ilegivel;
    };
    if (!atualizacao && !dito && pendenteDeDesfazer())
        Lancador::executa(atualizador, {Pastas::DirTemp(), Pastas::DirPrograma()}, EsperaDesfazer);
    //    The updater refused or undid the update obtained and set its marker aside:
    //    this start says so once, with the updater's own reason when it could write
    //    one (a full disk may have refused it that too), and removes both.
    if (!atualizacao) {
        const QString falha = Pastas::DirTemp() + ArquivosAtualizacao::MarcadorFalha;
        const QString motivo = Pastas::DirTemp() + ArquivosAtualizacao::Motivo;
        const bool comMotivo = ArquivosAtualizacao::ArquivoComum(motivo);
        QString texto;
        if (comMotivo) {
            QFile f(motivo);
            if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.read(4096)).trimmed();
        }
        if (texto.isEmpty())
            texto = QStringLiteral("o atualizador não pôde registrar o motivo. Verifique se há espaço livre "
                                   "no disco e se a pasta do programa pode ser gravada, e obtenha a "
                                   "atualização novamente.");
        if (!dito && (comMotivo || ArquivosAtualizacao::Existe(falha)))
            Mensagens::mostra(QStringLiteral("A atualização obtida não foi instalada:\r\r") + texto,
                              QStringLiteral("Atenção!"), Mensagens::Icone::Atencao);
        ArquivosAtualizacao::Remove(motivo);
        ArquivosAtualizacao::RemoveTudo(falha);
    }
    //    What the updater could not undo is said at every start while it stands. A
    //    journal that says its update was installed names only leftovers, which the
    //    next update clears: nothing to say.
    if (!atualizacao && pendenteDeDesfazer())
        Mensagens::mostra(MensagemAtualizacaoNaoDesfeita, QStringLiteral("Atenção!"),
                          Mensagens::Icone::Atencao);

    // 9. Main window (reads the settings and purges old data).
    m_principal = std::make_unique<TF_Princip>();

    // 10. Splash window closed.
    apresentacao->close();

    return atualizacao ? Resultado::AtualizacaoPendente : Resultado::Normal;
}
