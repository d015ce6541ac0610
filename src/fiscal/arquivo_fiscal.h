#pragma once

#include "platform/os/held_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <stdexcept>

class QFile;
class QFileDevice;

// What the two tax-authority files share: the folder they are written to,
// the file-name rule, the way a run that cannot finish is reported, and the
// file itself, which only replaces an earlier one of the same name once the
// run has written it whole.
namespace fiscal {

// The folder of the tax-authority files: "Fisco" in the data folder
// (created when missing by CaminhoArquivo, which fails as ArquivoFiscal
// does). Without a trailing separator.
QString PastaArquivos();

// The file `nome` + ".TXT", in capitals, in PastaArquivos(); the folder is
// made when missing, through the data folder held open. `nome` must pass
// NomeArquivoValido. A folder or a file that is a link is refused (75,
// saying so): nothing is written through it.
QString CaminhoArquivo(const QString& nome);

// The path CaminhoArquivo gives for `nome`, without making the folder: what
// a window shows of the file it is about to write.
QString CaminhoPrevisto(const QString& nome);

// Whether the file `nome` may be written: it is not there yet, or the clerk
// answered "Sim" to replacing it (a question with `titulo`, "Não" pressed
// by Enter).
bool PodeSubstituir(const QString& nome, const QString& titulo);

// The file-name rule of the convênio window: the trimmed text with only the
// letters A-Z, a-z and the digits 0-9 kept, in order.
QString RegraNomeArquivo(const QString& texto);

// A name the files may take: 1 to 8 letters A-Z, a-z or digits, nothing
// else (no path, no dot).
bool NomeArquivoValido(const QString& nome);

// A run that stops before its file is complete, with the reason to show.
class Cancelamento : public std::runtime_error {
public:
    explicit Cancelamento(const QString& motivo);
    const QString& motivo() const { return motivo_; }

private:
    QString motivo_;
};

// The file of one run: lines written in Windows-1252, each followed by
// CR LF, into a new file beside the final one. conclui() puts it in place of
// any earlier file of that name (a link put there meanwhile is replaced as
// a link, never written through); a run that ends otherwise (an exception,
// an object destroyed before conclui) leaves no file of its own behind. In
// the data folder, its folder is reached through the data folder held open
// (os::HeldFolder::forWriting).
//
// A file that cannot be made or written throws data::Error naming the
// folder: os::err::DiskFull when the disk is full, os::err::PermissionDenied
// when writing there is refused (a read-only disk, a folder without write
// permission), another number otherwise.
class ArquivoFiscal {
public:
    explicit ArquivoFiscal(const QString& caminho);
    ~ArquivoFiscal();
    ArquivoFiscal(const ArquivoFiscal&) = delete;
    ArquivoFiscal& operator=(const ArquivoFiscal&) = delete;

    // One line; `tamanho` above 0 asks that its encoded form have exactly
    // that many bytes (Cancelamento otherwise).
    void escreve(QStringView linha, int tamanho = 0);
    // Lines already encoded, with their line ends.
    void escreveBytes(const QByteArray& bytes);
    void conclui();
    const QString& caminho() const { return caminho_; }

private:
    void descarrega();

    QString caminho_;
    QString pasta_;
    QString nome_;
    QString temporario_;   // the new file's name until conclui()
    os::HeldFolder aberta_;
    std::unique_ptr<QFile> arquivo_;
    QByteArray bloco_;   // lines not yet written to the file
};

// Lines set aside during a run in a private temporary file of the folder
// `pasta` (the run's own folder), to be copied into the run's file later in
// the order they were kept. Keeps memory flat however many lines a run
// gathers; the temporary file goes with the object. Fails as ArquivoFiscal.
class Reserva {
public:
    explicit Reserva(const QString& pasta);
    ~Reserva();
    Reserva(const Reserva&) = delete;
    Reserva& operator=(const Reserva&) = delete;

    void guarda(QStringView linha, int tamanho = 0);
    qint64 quantidade() const { return quantidade_; }
    void copiaPara(ArquivoFiscal& arquivo);

private:
    void descarrega();

    QString pasta_;
    std::unique_ptr<QFile> arquivo_;   // written; its name is gone at once
    std::unique_ptr<QFile> leitura_;   // the same file, read back
    QByteArray bloco_;   // lines not yet written to the file
    qint64 quantidade_ = 0;
};

// A line in Windows-1252 followed by CR LF; with `tamanho` above 0 its
// bytes before the line end must be exactly that many (Cancelamento).
QByteArray codificaLinha(const QString& linha, int tamanho = 0);

} // namespace fiscal
