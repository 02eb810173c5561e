#pragma once

#include "DialogoOcupado.h"
#include "FtpClient.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// Self-update: fetches the server's description file "atualizaapp_kova.ini",
// compares versions, downloads the update archive it names and unpacks it into the
// temp folder, where the next start finds the marker "arquivos.ini" and hands the
// update to the updater. After a successful attempt the program ends through
// encerraPrograma.
class TF_AtualizaVersao : public DialogoOcupado {
    Q_OBJECT
public:
    explicit TF_AtualizaVersao(QWidget* parent = nullptr);
    ~TF_AtualizaVersao() override;

    // Ends the program the way its main window closes (settings written, the open
    // document closed). Handed in by the application; called after a successful attempt.
    std::function<void()> encerraPrograma;

    QLabel* Lab_Texto;
    QLabel* lab_Processando;
    QProgressBar* prog_AtuVersao;
    QPushButton* btn_atualizar;
    QPushButton* btn_fechar;
    FtpClient ClienteFtp;

    // True while an attempt runs (both buttons disabled, the close box refused).
    bool emAndamento() const { return m_emAndamento; }

    // The update account on the server.
    static QString usuarioFtp() { return QStringLiteral("NKE_bumtloRPMDI"); }
    static QString senhaFtp() { return QStringLiteral("BRONkestu417"); }
    // Where an archive is unpacked before its files move into the temp folder.
    static QString pastaDescompactacao();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    // Esc and the close box wait for the attempt to end.
    bool ocupado() const override { return m_emAndamento; }

private:
    void btn_atualizarClick();
    void btn_fecharClick();
    void ClienteFtpPacketRecvd(qint64 recebidos, qint64 total);
    void tentativa();
    void mostraPasso(const QString& texto);
    void habilitaBotoes(bool habilita);

    bool m_emAndamento = false;
};

// Shows the update window modally (the main window's "Obter Nova Versão").
void MostraAtualizaVersao(QWidget* parent, std::function<void()> encerraPrograma);

// The name the server gives for the archive is used as a local file name: only a
// plain name is accepted (not empty, no "/", "\", "..", NUL, not "." ).
bool NomeArquivoAtualizacaoValido(const QString& nome);

// Unpacks the archive into a folder of its own beside Destino and moves the files
// into Destino only when the whole archive extracted, the marker "arquivos.ini"
// last. An archive the updater would refuse by its rules is refused here: one of
// its own names in any component and any case, the marker as anything but a file,
// and, given the program folder the updater installs into (Programa), a file that
// would land in Destino itself. On any failure everything unpacked is removed and
// Destino keeps what it had.
bool DescompactaAtualizacao(const QString& Arquivo, const QString& Destino,
                            const QString& Programa = QString());
