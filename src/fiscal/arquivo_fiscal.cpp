#include "fiscal/arquivo_fiscal.h"

#include "app/estado.h"
#include "platform/os/cp1252.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogs.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

bool letraOuDigito(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Why a file of the folder `pasta` could not be made or written, told the
// way the user can act on it: a full disk, a refused access (a read-only
// disk, a folder without write permission), or any other failure. The
// system's own text of the failure tells the first two apart.
[[noreturn]] void falhaArquivo(const QFileDevice& arquivo, const QString& pasta)
{
    const QString motivo = arquivo.errorString();
    const auto eh = [&](int numero) { return motivo == qt_error_string(numero); };
    if (arquivo.error() == QFileDevice::ResourceError || eh(ENOSPC) || eh(EDQUOT))
        throw data::Error(os::err::DiskFull, u"Disco cheio : não há espaço para o arquivo na pasta "_s + pasta);
    if (arquivo.error() == QFileDevice::PermissionsError || eh(EACCES) || eh(EPERM) || eh(EROFS))
        throw data::Error(os::err::PermissionDenied, u"Acesso negado : não é possível gravar na pasta "_s + pasta);
    if (!QFileInfo(pasta).isDir())
        os::fail(os::err::PathNotFound, pasta);
    os::fail(os::err::PathFileAccess, pasta);
}

// Why the folder `pasta` or a file of it could not be made or opened, from
// the system's number `numero`.
[[noreturn]] void falhaNumero(int numero, const QString& pasta)
{
    if (numero == ENOSPC || numero == EDQUOT)
        throw data::Error(os::err::DiskFull, u"Disco cheio : não há espaço para o arquivo na pasta "_s + pasta);
    if (numero == EACCES || numero == EPERM || numero == EROFS)
        throw data::Error(os::err::PermissionDenied, u"Acesso negado : não é possível gravar na pasta "_s + pasta);
    if (numero == ENOENT || numero == ENOTDIR)
        os::fail(os::err::PathNotFound, pasta);
    os::fail(os::err::PathFileAccess, pasta);
}

// The folder `pasta` for writing, made when missing. In the data folder it
// is reached through the data folder held open, and a link on the way is
// refused with a message that says so.
os::HeldFolder abrePasta(const QString& pasta)
{
    os::HeldFolder::held(app::estado().CaminhoDados);
    os::HeldFolder aberta = os::HeldFolder::forWriting(pasta);
    if (aberta.isOpen())
        return aberta;
    const int numero = errno;
    if (numero == ELOOP)
        throw data::Error(os::err::PathFileAccess,
                          u"A pasta "_s + QDir::toNativeSeparators(pasta)
                              + u" é um link para outro lugar: por segurança, o arquivo não é gravado através dele. "
                                u"Apague o link e a pasta será criada na próxima geração."_s);
    if (numero == ENOSPC || numero == EDQUOT)
        throw data::Error(os::err::DiskFull, u"Disco cheio : não há espaço para a pasta "_s + pasta);
    if (numero == EACCES || numero == EPERM || numero == EROFS)
        throw data::Error(os::err::PermissionDenied, u"Acesso negado : não é possível criar a pasta "_s + pasta);
    falhaNumero(numero, pasta);
}

// A name of our own for a file that is not the run's final one.
QString nomeProprio(const QString& prefixo)
{
    static QAtomicInt contador;
    return prefixo + QStringLiteral(".%1-%2.tmp").arg(QCoreApplication::applicationPid()).arg(contador.fetchAndAddRelaxed(1));
}

// Writes the whole of `bytes`. A write that the disk cuts short (it filled
// up in the middle) answers a short count and no reason; the rest is then
// written again, so that the system says why it stops (a full disk).
void escreveTudo(QFileDevice& arquivo, const QByteArray& bytes, const QString& pasta)
{
    qint64 feitos = 0;
    while (feitos < bytes.size()) {
        const qint64 n = arquivo.write(bytes.constData() + feitos, bytes.size() - feitos);
        if (n <= 0)
            falhaArquivo(arquivo, pasta);
        feitos += n;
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
    // The folder is in the data folder, which other programs may write to: a
    // link there, or in place of the file, may lead anywhere, and the file is
    // never written through one.
    const os::HeldFolder aberta = abrePasta(pasta);
    const QString caminho = CaminhoPrevisto(nome);
    if (aberta.kind(QFileInfo(caminho).fileName()) == os::HeldFolder::Kind::Link)
        throw data::Error(os::err::PathFileAccess,
                          u"O arquivo "_s + caminho
                              + u" é um link para outro lugar: por segurança, o arquivo não é gravado através dele. "
                                u"Apague o link ou escolha outro nome."_s);
    return caminho;
}

QString CaminhoPrevisto(const QString& nome)
{
    return os::joinPath(PastaArquivos(), nome.toUpper() + QStringLiteral(".TXT"));
}

bool PodeSubstituir(const QString& nome, const QString& titulo)
{
    const QString caminho = CaminhoPrevisto(nome);
    if (!QFileInfo::exists(caminho))
        return true;
    return ui::msgBox(u"O arquivo "_s + caminho + u" já existe.\r\rDeseja substituí-lo ?"_s,
                      ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, titulo)
           == ui::Answer::Yes;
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
    : caminho_(caminho), pasta_(QDir::toNativeSeparators(QFileInfo(caminho).absolutePath())),
      nome_(QFileInfo(caminho).fileName()), temporario_(nomeProprio(u"."_s + nome_)),
      aberta_(abrePasta(QFileInfo(caminho).absolutePath())), arquivo_(std::make_unique<QFile>())
{
    // The file is written beside the final one, new, and never anywhere
    // else.
    if (!aberta_.openNew(*arquivo_, temporario_))
        falhaNumero(errno, pasta_);
    bloco_.reserve(kBloco + 1024);
}

ArquivoFiscal::~ArquivoFiscal()
{
    if (arquivo_ && arquivo_->isOpen()) {
        arquivo_->close();
        aberta_.remove(temporario_);
    }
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
    // Flushed at once: a write that fails (a full disk) says so here.
    escreveTudo(*arquivo_, bloco_, pasta_);
    if (!arquivo_->flush())
        falhaArquivo(*arquivo_, pasta_);
    bloco_.resize(0);   // keeps its room for the next block
}

void ArquivoFiscal::conclui()
{
    descarrega();
    if (::fsync(arquivo_->handle()) != 0)
        falhaNumero(errno, pasta_);
    arquivo_->close();
    if (arquivo_->error() != QFileDevice::NoError) {
        aberta_.remove(temporario_);
        falhaArquivo(*arquivo_, pasta_);
    }
    if (!aberta_.rename(temporario_, aberta_, nome_)) {
        const int numero = errno;
        aberta_.remove(temporario_);
        falhaNumero(numero, pasta_);
    }
}

Reserva::Reserva(const QString& pasta)
    : pasta_(pasta), arquivo_(std::make_unique<QFile>()), leitura_(std::make_unique<QFile>())
{
    // A file of our own, read back through a second handle; its name goes at
    // once, so that nothing of it stays behind the object.
    const os::HeldFolder aberta = abrePasta(pasta);
    const QString nome = nomeProprio(u"reserva"_s);
    if (!aberta.openNew(*arquivo_, nome))
        falhaNumero(errno, pasta_);
    const bool lida = aberta.openRead(*leitura_, nome);
    const int numero = errno;
    aberta.remove(nome);
    if (!lida)
        falhaNumero(numero, pasta_);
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
    escreveTudo(*arquivo_, bloco_, pasta_);
    if (!arquivo_->flush())
        falhaArquivo(*arquivo_, pasta_);
    bloco_.resize(0);   // keeps its room for the next block
}

void Reserva::copiaPara(ArquivoFiscal& arquivo)
{
    descarrega();
    if (!leitura_->seek(0))
        falhaArquivo(*leitura_, pasta_);
    while (!leitura_->atEnd()) {
        const QByteArray bloco = leitura_->read(kBloco);
        if (bloco.isEmpty())
            falhaArquivo(*leitura_, pasta_);
        arquivo.escreveBytes(bloco);
    }
}

} // namespace fiscal
