#include "fiscal/arquivo_fiscal.h"

#include "app/estado.h"
#include "platform/os/cp1252.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace fiscal {

namespace {

bool letraOuDigito(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The number a failed file operation reports: no permission, a missing
// folder, or any other access failure.
[[noreturn]] void falhaArquivo(const QFileDevice& arquivo, const QString& caminho)
{
    switch (arquivo.error()) {
    case QFileDevice::PermissionsError: os::fail(os::err::PermissionDenied, caminho);
    case QFileDevice::OpenError:
        if (!QFileInfo(caminho).dir().exists())
            os::fail(os::err::PathNotFound, caminho);
        os::fail(os::err::PathFileAccess, caminho);
    default: os::fail(os::err::PathFileAccess, caminho);
    }
}

} // namespace

QString PastaArquivos()
{
    return QDir::toNativeSeparators(QDir(app::estado().CaminhoDados).filePath(QStringLiteral("Fisco")));
}

QString CaminhoArquivo(const QString& nome)
{
    const QString pasta = PastaArquivos();
    if (!QDir().mkpath(pasta))
        os::fail(os::err::PathNotFound, pasta);
    return os::joinPath(pasta, nome.toUpper() + QStringLiteral(".TXT"));
}

QString RegraNomeArquivo(const QString& texto)
{
    QString nome;
    for (QChar c : texto.trimmed())
        if (letraOuDigito(c))
            nome.append(c);
    return nome;
}

bool NomeArquivoValido(const QString& nome)
{
    return !nome.isEmpty() && nome.size() <= 8 && std::all_of(nome.begin(), nome.end(), letraOuDigito);
}

Cancelamento::Cancelamento(const QString& motivo) : std::runtime_error(motivo.toStdString()), motivo_(motivo) {}

QByteArray codificaLinha(const QString& linha, int tamanho)
{
    // Plain ASCII lines, the usual case, are the same bytes in the code page.
    const bool ascii = std::all_of(linha.begin(), linha.end(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray bytes = ascii ? linha.toLatin1() : os::toCp1252(linha);
    if (tamanho > 0 && bytes.size() != tamanho)
        throw Cancelamento(QStringLiteral("Registro com %1 caracteres em vez de %2 : %3")
                               .arg(bytes.size())
                               .arg(tamanho)
                               .arg(linha.left(3)));
    bytes.append("\r\n");
    return bytes;
}

ArquivoFiscal::ArquivoFiscal(const QString& caminho)
    : caminho_(caminho), arquivo_(std::make_unique<QSaveFile>(caminho))
{
    if (!arquivo_->open(QIODevice::WriteOnly))
        falhaArquivo(*arquivo_, caminho_);
}

ArquivoFiscal::~ArquivoFiscal()
{
    if (arquivo_ && arquivo_->isOpen())
        arquivo_->cancelWriting();
}

void ArquivoFiscal::escreve(const QString& linha, int tamanho) { escreveBytes(codificaLinha(linha, tamanho)); }

void ArquivoFiscal::escreveBytes(const QByteArray& bytes)
{
    if (arquivo_->write(bytes) != bytes.size())
        falhaArquivo(*arquivo_, caminho_);
}

void ArquivoFiscal::conclui()
{
    if (!arquivo_->commit())
        falhaArquivo(*arquivo_, caminho_);
}

Reserva::Reserva() : arquivo_(std::make_unique<QTemporaryFile>())
{
    if (!arquivo_->open())
        falhaArquivo(*arquivo_, arquivo_->fileTemplate());
}

Reserva::~Reserva() = default;

void Reserva::guarda(const QString& linha, int tamanho)
{
    const QByteArray bytes = codificaLinha(linha, tamanho);
    if (arquivo_->write(bytes) != bytes.size())
        falhaArquivo(*arquivo_, arquivo_->fileName());
    ++quantidade_;
}

void Reserva::copiaPara(ArquivoFiscal& arquivo)
{
    if (!arquivo_->flush() || !arquivo_->seek(0))
        falhaArquivo(*arquivo_, arquivo_->fileName());
    constexpr qint64 kBloco = 1 << 16;
    while (!arquivo_->atEnd()) {
        const QByteArray bloco = arquivo_->read(kBloco);
        if (bloco.isEmpty())
            falhaArquivo(*arquivo_, arquivo_->fileName());
        arquivo.escreveBytes(bloco);
    }
}

} // namespace fiscal
