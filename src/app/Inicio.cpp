#include "Inicio.h"

#include "Banco.h"
#include "Erros.h"
#include "Lancador.h"
#include "Mensagens.h"
#include "Pastas.h"
#include "UApresent.h"
#include "UAtualizaEsquema.h"
#include "UCargaReferencia.h"
#include "UEsquema.h"
#include "UPrincip.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {
void CarregaReferenciasVazias()
{
    const QString pasta = PastaSeed();
    if (pasta.isEmpty()) return;
    const QStringList arquivos = QDir(pasta).entryList({QStringLiteral("*.csv")}, QDir::Files);
    for (const QString& arquivo : arquivos) {
        const QString tabela = QFileInfo(arquivo).completeBaseName();
        if (!Banco::existeTabela(Banco::principal(), tabela)) continue;
        if (!valorUnico(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(tabela)).isValid()) {
            CarregaTabelasReferencia(Banco::principal(), pasta);
            return;
        }
    }
}
} // namespace

Inicio::Inicio() = default;

Inicio::~Inicio()
{
    m_principal.reset();
    if (Banco::principalAberto()) Banco::fechaPrincipal();
}

QString Inicio::arquivoTrava() { return Pastas::DirExe() + QStringLiteral("kova.lock"); }

QString Inicio::marcadorAtualizacao() { return Pastas::DirTemp() + QStringLiteral("arquivos.ini"); }

Inicio::Resultado Inicio::executa()
{
    // 1. Shared state: folders and the table registry.
    Pastas::InicializaPastas();
    RegistraEsquema();

    // 2. One copy at a time. The lock is taken before the database is touched, so a
    //    second copy opens nothing.
    m_trava = std::make_unique<QLockFile>(arquivoTrava());
    m_trava->setStaleLockTime(0);
    if (!m_trava->tryLock(0)) {
        m_trava.reset();
        Mensagens::mostra(QStringLiteral("Já existe uma janela da KOVA sendo executada!"), QStringLiteral("Erro!"),
                          Mensagens::Icone::Erro);
        return Resultado::OutraInstancia;
    }

    // 4. The database.
    try {
        Banco::abrePrincipal(Pastas::DirTabelas());
    } catch (const std::exception&) {
        Mensagens::mostra(QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados."), QStringLiteral("Erro!"),
                          Mensagens::Icone::Erro);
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
    const bool atualizacao = QFileInfo::exists(marcadorAtualizacao());
    if (atualizacao)
        Lancador::inicia(Pastas::arquivoDoPrograma(QStringLiteral("atualizar")),
                         {Pastas::DirTemp(), Pastas::DirPrograma()});

    // 9. Main window (reads the settings and purges old data).
    m_principal = std::make_unique<TF_Princip>();

    // 10. Splash window closed.
    apresentacao->close();

    return atualizacao ? Resultado::AtualizacaoPendente : Resultado::Normal;
}
