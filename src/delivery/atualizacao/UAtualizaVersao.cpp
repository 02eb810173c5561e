#include "UAtualizaVersao.h"

#include "Configuracao.h"
#include "Cp1252.h"
#include "Erros.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UArquivosAtualizacao.h"
#include "UComandUtil.h"
#include "zarGbls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <system_error>

using ArquivosAtualizacao::ArquivoComum;
using ArquivosAtualizacao::ComBarra;
using ArquivosAtualizacao::CriaPastas;
using ArquivosAtualizacao::Existe;
using ArquivosAtualizacao::Remove;
using ArquivosAtualizacao::RemoveTudo;

namespace {

const QString NomeDescricao = QStringLiteral("atualizaapp_kova.ini");
const QString NomeMarcador = ArquivosAtualizacao::Marcador;

// The description file is small; anything beyond this is not a description.
constexpr qint64 TamanhoMaximoDescricao = 64 * 1024;

// What the description file says, with the defaults of a missing key.
struct Descricao {
    int versaoatualizavel = 0;
    int atualizacaopara = 0;
    QString arquivo = QStringLiteral("0");
};

// Reads section "kova" of an INI file the way the settings files of the platform
// are read: section and key names ignore case, the first occurrence counts, a value
// that is not a number gives the default. A missing file gives the defaults. A file
// longer than a description can be is not read at all (false): read up to the limit,
// a value cut there would be taken for another.
bool leDescricao(const QString& caminho, Descricao& d) {
    d = Descricao();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QByteArray bytes = f.read(TamanhoMaximoDescricao + 1);
    if (bytes.size() > TamanhoMaximoDescricao) return false;
    const QString texto = Cp1252::decode(bytes);
    bool naSecao = false;
    bool temVersao = false, temPara = false, temArquivo = false;
    for (QString linha : texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';'))) continue;
        if (linha.startsWith(QLatin1Char('['))) {
            const int fim = linha.indexOf(QLatin1Char(']'));
            const QString secao = linha.mid(1, fim < 0 ? -1 : fim - 1).trimmed();
            naSecao = secao.compare(QLatin1String("kova"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!naSecao) continue;
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0) continue;
        const QString chave = linha.left(igual).trimmed().toLower();
        const QString valor = linha.mid(igual + 1).trimmed();
        auto inteiro = [&](int padrao) {
            bool ok = false;
            const int n = valor.toInt(&ok);
            return ok ? n : padrao;
        };
        if (chave == QLatin1String("versaoatualizavel") && !temVersao) {
            d.versaoatualizavel = inteiro(0);
            temVersao = true;
        } else if (chave == QLatin1String("atualizacaopara") && !temPara) {
            d.atualizacaopara = inteiro(0);
            temPara = true;
        } else if (chave == QLatin1String("arquivo") && !temArquivo) {
            d.arquivo = valor;
            temArquivo = true;
        }
    }
    return true;
}

QString mensagemSemServidor(const QString& host, int porta) {
    return QStringList{
        QStringLiteral("Não foi possível conectar ao servidor FTP Veldo-OV."),
        QStringLiteral("Para que o processo de atualização seja realizado, é necessário permissão "
                       "de acesso FTP na Internet,"),
        QStringLiteral("verifique com o seu Administrador de Rede essa possibilidade."),
        QStringLiteral("Endereço FTP : ") + host, QStringLiteral("Porta FTP : ") + QString::number(porta)}
        .join(QLatin1Char('\r'));
}

const QString MensagemErroObter =
    QStringLiteral("Ocorreu um erro ao obter os arquivos de atualização, execute o "
                   "processo novamente ou tente novamente mais tarde.");

} // namespace

bool NomeArquivoAtualizacaoValido(const QString& nome) {
    if (nome.isEmpty() || nome == QLatin1String(".") || nome.contains(QLatin1String(".."))) return false;
    if (!ArquivosAtualizacao::NomeLegivel(nome) || ArquivosAtualizacao::NomeDoAtualizador(nome)) return false;
    return !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'));
}

QString TF_AtualizaVersao::pastaDescompactacao() {
    return QDir::cleanPath(Pastas::DirTemp()) + QStringLiteral(".descompactando/");
}

bool DescompactaAtualizacao(const QString& Arquivo, const QString& Destino, const QString& Programa) {
    const QString destino = ComBarra(Destino);
    const QString pasta = QDir::cleanPath(Destino) + QStringLiteral(".descompactando/");
    RemoveTudo(pasta);
    if (!QDir().mkpath(pasta)) return false;
    if (!DescompactaArquivo(Arquivo, pasta)) {
        RemoveTudo(pasta);
        return false;
    }

    // The updater's own names never come from an archive (in any component and any
    // case; the marker only as a file at the top), nor names that its journal could
    // not hold as one line each (the library decodes a name that is not UTF-8 though
    // the archive says it is into replacement characters), nor the archive's own name
    // in the destination: the archive, deleted once unpacked, would take that file
    // with it. Where the destination lies in the program folder, no file may be
    // installed into it: the updater refuses such an update, so it is no success here.
    const QString proprio = QDir::cleanPath(QFileInfo(Arquivo).absoluteFilePath());
    const QString programa = ComBarra(Programa);
    QDirIterator todas(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (todas.hasNext()) {
        const QString caminho = todas.next();
        const QString relativo = QDir(pasta).relativeFilePath(caminho);
        const QFileInfo info(caminho);
        const bool marcadorMau = relativo == NomeMarcador && !ArquivoComum(caminho);
        const bool naTemp = !programa.isEmpty() && info.isFile() && !info.isSymLink() &&
                            ArquivosAtualizacao::DentroDe(programa + relativo, destino);
        if (ArquivosAtualizacao::CaminhoDoAtualizador(relativo) || marcadorMau || naTemp ||
            !ArquivosAtualizacao::NomeLegivel(relativo) || QDir::cleanPath(destino + relativo) == proprio) {
            RemoveTudo(pasta);
            return false;
        }
    }

    // Every file unpacked, the marker last: it tells the next start that the update
    // is complete.
    QStringList relativos;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        relativos << QDir(pasta).relativeFilePath(it.next());
    relativos.sort();
    const auto marcador = std::find(relativos.begin(), relativos.end(), NomeMarcador);
    if (marcador != relativos.end()) std::rotate(marcador, marcador + 1, relativos.end());

    QStringList movidos;
    QStringList pastasCriadas;
    bool ok = true;
    for (const QString& rel : relativos) {
        const QString alvo = destino + rel;
        const QString pastaAlvo = QFileInfo(alvo).absolutePath();
        // Each level created is remembered, so a failure can take them away again.
        if (!QDir(pastaAlvo).exists() && !CriaPastas(pastaAlvo, destino, pastasCriadas)) {
            ok = false;
            break;
        }
        if (Existe(alvo)) Remove(alvo);
        // Synced: once the marker stands, every file before it is whole on the disk.
        std::error_code erro;
        bool renomeado = false;
        if (!ReplaceFileSynced(pasta + rel, alvo, erro, renomeado)) {
            if (renomeado) movidos << alvo; // moved, not synced
            ok = false;
            break;
        }
        movidos << alvo;
    }
    if (!ok) {
        for (const QString& m : movidos)
            Remove(m);
        for (auto p = pastasCriadas.crbegin(); p != pastasCriadas.crend(); ++p)
            QDir().rmdir(*p);
    }
    RemoveTudo(pasta);
    return ok;
}

TF_AtualizaVersao::TF_AtualizaVersao(QWidget* parent) : DialogoOcupado(parent) {
    setObjectName(QStringLiteral("F_AtualizaVersao"));
    setWindowTitle(QStringLiteral("Atualizar Versão"));

    Lab_Texto =
        new QLabel(QStringLiteral("Essa função permite atualizar o programa de preenchimento das declarações "
                                  "KOVA, sem a necessidade de uma nova instalação do sistema."),
                   this);
    Lab_Texto->setObjectName(QStringLiteral("Lab_Texto"));
    Lab_Texto->setWordWrap(true);
    lab_Processando = new QLabel(QStringLiteral("Pronto"), this);
    lab_Processando->setObjectName(QStringLiteral("lab_Processando"));
    prog_AtuVersao = new QProgressBar(this);
    prog_AtuVersao->setObjectName(QStringLiteral("prog_AtuVersao"));
    prog_AtuVersao->setRange(0, 100);
    prog_AtuVersao->setValue(0);
    btn_atualizar = new QPushButton(QStringLiteral("&Atualizar"), this);
    btn_atualizar->setObjectName(QStringLiteral("btn_atualizar"));
    btn_atualizar->setDefault(true);
    btn_atualizar->setAutoDefault(true);
    btn_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btn_fechar->setObjectName(QStringLiteral("btn_fechar"));
    btn_fechar->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btn_atualizar);
    botoes->addWidget(btn_fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Lab_Texto);
    layout->addWidget(lab_Processando);
    layout->addWidget(prog_AtuVersao);
    layout->addLayout(botoes);
    setMinimumWidth(420);

    connect(btn_atualizar, &QPushButton::clicked, this, [this] { btn_atualizarClick(); });
    connect(btn_fechar, &QPushButton::clicked, this, [this] { btn_fecharClick(); });
}

TF_AtualizaVersao::~TF_AtualizaVersao() = default;

void TF_AtualizaVersao::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    prog_AtuVersao->setValue(0);
    lab_Processando->setText(QStringLiteral("Pronto"));
}

void TF_AtualizaVersao::done(int r) {
    if (m_emAndamento) return;
    if (ClienteFtp.isConnected()) ClienteFtp.disconnect();
    QDialog::done(r);
}

void TF_AtualizaVersao::btn_fecharClick() {
    close();
}

void TF_AtualizaVersao::btn_atualizarClick() {
    if (m_emAndamento) return;
    protegido([this] { tentativa(); });
    m_emAndamento = false;
    habilitaBotoes(true);
    // Modal result OK: the window closes once the attempt has ended.
    accept();
}

void TF_AtualizaVersao::ClienteFtpPacketRecvd(qint64 recebidos, qint64 total) {
    if (total <= 0) total = recebidos; // the server did not say: show what arrived
    // The bar counts in int: large totals are scaled down.
    const qint64 escala = total > INT_MAX ? total / INT_MAX + 1 : 1;
    prog_AtuVersao->setRange(0, int(total / escala));
    prog_AtuVersao->setValue(int(std::min(recebidos, total) / escala));
}

void TF_AtualizaVersao::mostraPasso(const QString& texto) {
    lab_Processando->setText(texto);
    lab_Processando->repaint();
}

void TF_AtualizaVersao::habilitaBotoes(bool habilita) {
    btn_atualizar->setEnabled(habilita);
    btn_fechar->setEnabled(habilita);
}

void TF_AtualizaVersao::tentativa() {
    m_emAndamento = true;
    habilitaBotoes(false);
    const QString pasta = Pastas::DirTemp();
    const auto progresso = [this](qint64 r, qint64 t) { ClienteFtpPacketRecvd(r, t); };
    int instalada = 0;
    Descricao descricao;
    bool descricaoLida = true;
    bool conexaoMantida = true;
    bool descompactado = false;

    // A pending update still waiting for a restart is discarded, with whatever else
    // the folder holds: files left there would be installed with the new ones. The
    // journal of an earlier updater run stays: the updater undoes or finishes it
    // before it installs the next one. A journal that says its update is installed
    // is first marked as naming only leftovers, so that what comes beside it is never
    // taken for that update's remains; where it cannot be read or marked, nothing is
    // downloaded beside it.
    if (!QDir(pasta).exists()) {
        QDir().mkpath(pasta);
    } else if (!ArquivosAtualizacao::PreparaPastaParaObter(pasta)) {
        m_emAndamento = false;
        habilitaBotoes(true);
        Mensagens::mostra(MensagemErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        return;
    }
    RemoveTudo(pastaDescompactacao());

    ClienteFtp.setHost(Configuracao.ServidorAtualizacao);
    ClienteFtp.setPort(Configuracao.PortaFtp);
    ClienteFtp.setUser(usuarioFtp());
    ClienteFtp.setPassword(senhaFtp());
    ClienteFtp.setPassive(Configuracao.FtpPassivo);
    if (Configuracao.UsarProxy)
        ClienteFtp.setProxy(Configuracao.IPProxy, Configuracao.PortaProxy);
    else
        ClienteFtp.setProxy(QString(), 0);
    ClienteFtp.setTimeout(Configuracao.TimeOutAtualiza);
    mostraPasso(QStringLiteral("Conectando ao Servidor VELDO"));
    try {
        ClienteFtp.connect();
    } catch (const FtpError&) {
    }

    if (!ClienteFtp.isConnected()) {
        m_emAndamento = false;
        habilitaBotoes(true);
        Mensagens::mostra(mensagemSemServidor(Configuracao.ServidorAtualizacao, Configuracao.PortaFtp),
                          QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return;
    }

    instalada = ObtemVersaoPrograma(QCoreApplication::applicationFilePath());

    mostraPasso(QStringLiteral("Obtendo informações de versão do aplicativo"));
    const QString arquivoDescricao = pasta + NomeDescricao;
    try {
        if (ClienteFtp.isConnected())
            ClienteFtp.download(NomeDescricao, arquivoDescricao, progresso);
        else
            conexaoMantida = false;
        if (!leDescricao(arquivoDescricao, descricao)) {
            descricao.versaoatualizavel = 0;
            descricaoLida = false;
        }
    } catch (const FtpError& e) {
        if (e.kind() == FtpError::Kind::ConnectionLost) conexaoMantida = false;
        descricao.versaoatualizavel = 0;
        descricaoLida = false;
    }
    Remove(arquivoDescricao);

    // The archive's name comes from the server and becomes a local path: only a
    // plain file name is used.
    const bool nomeValido = NomeArquivoAtualizacaoValido(descricao.arquivo);
    if (descricaoLida && instalada >= descricao.versaoatualizavel && descricao.atualizacaopara > instalada) {
        mostraPasso(QStringLiteral("Obtendo atualização do aplicativo"));
        if (!ClienteFtp.isConnected()) {
            conexaoMantida = false;
        } else if (nomeValido) {
            try {
                ClienteFtp.download(descricao.arquivo, pasta + descricao.arquivo, progresso);
            } catch (const FtpError& e) {
                if (e.kind() == FtpError::Kind::ConnectionLost) conexaoMantida = false;
            }
        }
    }

    ClienteFtp.disconnect();

    m_emAndamento = false;
    habilitaBotoes(true);
    if (!conexaoMantida) {
        Mensagens::mostra(
            QStringLiteral("Não foi possível conectar ao Servidor VELDO.\rTente novamente mais tarde."),
            QStringLiteral("Erro"), Mensagens::Icone::Atencao);
    } else if (!descricaoLida) {
        Mensagens::mostra(MensagemErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
    } else if (instalada < descricao.versaoatualizavel) {
        Mensagens::mostra(
            QStringLiteral("A versão atualmente instalada em seu computador não permite atualizações "
                           "via InterNet, será necessário reinstalar todo o aplicativo."),
            QStringLiteral("Atenção"), Mensagens::Icone::Atencao);
    } else if (descricao.atualizacaopara <= instalada) {
        Mensagens::mostra(
            QStringLiteral("A versão atualmente instalada em seu computador é a última versão disponível "
                           "para o preenchimento das declarações."),
            QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
    } else {
        mostraPasso(QStringLiteral("Verificando e descompactando os arquivos de aplicativo"));
        if (nomeValido) {
            const QString arquivo = pasta + descricao.arquivo;
            descompactado =
                QFileInfo(arquivo).isFile() && DescompactaAtualizacao(arquivo, pasta, Pastas::DirPrograma());
            Remove(arquivo);
        }
        if (descompactado) {
            Mensagens::mostra(
                QStringLiteral("Os arquivos de atualização foram obtidos com sucesso, para que as "
                               "alterações tenham efeito será necessário reiniciar este aplicativo."),
                QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
            if (encerraPrograma) encerraPrograma();
        } else {
            Mensagens::mostra(MensagemErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        }
    }
}

void MostraAtualizaVersao(QWidget* parent, std::function<void()> encerraPrograma) {
    TF_AtualizaVersao janela(parent);
    janela.encerraPrograma = std::move(encerraPrograma);
    executaModal(janela);
}
