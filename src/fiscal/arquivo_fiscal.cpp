#include "fiscal/arquivo_fiscal.h"

#include "app/estado.h"
#include "platform/os/cp1252.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// True when no bit of `mascara` is set in `v`.
inline bool semBits(__m128i v, __m128i mascara)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mascara), _mm_setzero_si128())) == 0xffff;
}
#endif

// Bytes gathered before they go to the file, so that a run makes one write
// per block rather than one per line.
constexpr qsizetype kBloco = 1 << 16;

// True when every unit is below 0x80; `ascii` then holds them as bytes
// (room for `n`).
bool comoAscii(const char16_t* u, qsizetype n, char* ascii)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i alto = _mm_set1_epi16(qint16(0xff80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
        if (!semBits(_mm_or_si128(a, b), alto))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ascii + i), _mm_packus_epi16(a, b));
    }
    if (i + 8 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        if (!semBits(a, alto))
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + i), _mm_packus_epi16(a, a));
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        if (u[i] >= 0x80)
            return false;
        ascii[i] = char(u[i]);
    }
    return true;
}

// Appends the line in Windows-1252 and its CR LF; a line of the wrong size
// throws Cancelamento and leaves `destino` as it was.
void anexaLinha(QByteArray& destino, QStringView linha, int tamanho)
{
    const qsizetype inicio = destino.size();
    // Plain ASCII lines, the usual case, are the same bytes in the code page.
    destino.resize(inicio + linha.size() + 2);
    char* bytes = destino.data() + inicio;
    if (!comoAscii(linha.utf16(), linha.size(), bytes)) {
        destino.truncate(inicio);
        destino.append(os::toCp1252(linha));
        destino.append("\r\n", 2);
    } else {
        bytes[linha.size()] = '\r';
        bytes[linha.size() + 1] = '\n';
    }
    const qsizetype escritos = destino.size() - inicio - 2;
    if (tamanho > 0 && escritos != tamanho) {
        destino.truncate(inicio);
        throw Cancelamento(QStringLiteral("Registro com %1 caracteres em vez de %2 : %3")
                               .arg(escritos)
                               .arg(tamanho)
                               .arg(linha.left(3)));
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
    QByteArray bytes;
    anexaLinha(bytes, linha, tamanho);
    return bytes;
}

ArquivoFiscal::ArquivoFiscal(const QString& caminho)
    : caminho_(caminho), arquivo_(std::make_unique<QSaveFile>(caminho))
{
    if (!arquivo_->open(QIODevice::WriteOnly))
        falhaArquivo(*arquivo_, caminho_);
    bloco_.reserve(kBloco + 1024);
}

ArquivoFiscal::~ArquivoFiscal()
{
    if (arquivo_ && arquivo_->isOpen())
        arquivo_->cancelWriting();
}

void ArquivoFiscal::escreve(QStringView linha, int tamanho)
{
    anexaLinha(bloco_, linha, tamanho);
    if (bloco_.size() >= kBloco)
        descarrega();
}

void ArquivoFiscal::escreveBytes(const QByteArray& bytes)
{
    bloco_.append(bytes);
    if (bloco_.size() >= kBloco)
        descarrega();
}

void ArquivoFiscal::descarrega()
{
    if (!bloco_.isEmpty() && arquivo_->write(bloco_) != bloco_.size())
        falhaArquivo(*arquivo_, caminho_);
    bloco_.resize(0);   // keeps its room for the next block
}

void ArquivoFiscal::conclui()
{
    descarrega();
    if (!arquivo_->commit())
        falhaArquivo(*arquivo_, caminho_);
}

Reserva::Reserva() : arquivo_(std::make_unique<QTemporaryFile>())
{
    if (!arquivo_->open())
        falhaArquivo(*arquivo_, arquivo_->fileTemplate());
}

Reserva::~Reserva() = default;

void Reserva::guarda(QStringView linha, int tamanho)
{
    anexaLinha(bloco_, linha, tamanho);
    ++quantidade_;
    if (bloco_.size() >= kBloco)
        descarrega();
}

void Reserva::descarrega()
{
    if (!bloco_.isEmpty() && arquivo_->write(bloco_) != bloco_.size())
        falhaArquivo(*arquivo_, arquivo_->fileName());
    bloco_.resize(0);   // keeps its room for the next block
}

void Reserva::copiaPara(ArquivoFiscal& arquivo)
{
    descarrega();
    if (!arquivo_->flush() || !arquivo_->seek(0))
        falhaArquivo(*arquivo_, arquivo_->fileName());
    while (!arquivo_->atEnd()) {
        const QByteArray bloco = arquivo_->read(kBloco);
        if (bloco.isEmpty())
            falhaArquivo(*arquivo_, arquivo_->fileName());
        arquivo.escreveBytes(bloco);
    }
}

} // namespace fiscal
