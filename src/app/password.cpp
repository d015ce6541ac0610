/*
 * Turns typed passwords into salted hashes, writes them to a user's row and checks later attempts
 * against them. Hashing and checking both pass the text through normalizaSenha, so a change to
 * that form would make the hashes already stored stop matching.
 */
#include "app/password.h"

#include "platform/data/error.h"
#include "platform/data/recordset.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace app {

namespace {

const QString kSenha = QStringLiteral("uSenha");
const QString kHash = QStringLiteral("uSenhaHash");

void iniciaSodium()
{
    // sodium_init() is safe to call again, but once is enough; a failure
    // is remembered and reported at every use.
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw std::runtime_error("libsodium não pôde ser iniciada");
}

// The UTF-8 bytes of a password, wiped from memory when dropped.
class Bytes {
public:
    explicit Bytes(const QString& text) : b_(text.toUtf8()) {}
    // The array is not shared with another QByteArray, so data() gives the very bytes the hash
    // functions read, not a detached copy. The deleted copy operations keep it that way.
    ~Bytes() { sodium_memzero(b_.data(), size_t(b_.size())); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    const char* data() const { return b_.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(b_.size()); }

private:
    QByteArray b_;
};

// Read only when a new hash is made; confereHash takes the limits from the hash text itself.
unsigned long long operacoesDoHash = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t memoriaDoHash = crypto_pwhash_MEMLIMIT_INTERACTIVE;

QString textOf(const data::Recordset& row, const QString& field)
{
    const data::Value v = row.value(field);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString normalizaSenha(const QString& typed)
{
    return typed.trimmed().toUpper();
}

bool senhaEmBranco(const QString& typed)
{
    return typed.trimmed().isEmpty();
}

QString hashSenha(const QString& typed)
{
    iniciaSodium();
    const Bytes senha(normalizaSenha(typed));
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, senha.data(), senha.size(), operacoesDoHash, memoriaDoHash,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("memória insuficiente para proteger a senha");
    return QString::fromLatin1(out);
}

bool confereHash(const QString& hash, const QString& typed)
{
    const QString h = hash.trimmed();
    // A hash text needs room for its closing zero within crypto_pwhash_STRBYTES, so one of that
    // length or more cannot be genuine and is refused before the library sees it.
    if (h.isEmpty() || h.size() >= int(crypto_pwhash_STRBYTES))
        return false;
    iniciaSodium();
    const QByteArray hashBytes = h.toLatin1();
    const Bytes senha(normalizaSenha(typed));
    return crypto_pwhash_str_verify(hashBytes.constData(), senha.data(), senha.size()) == 0;
}

bool temSenha(const data::Recordset& row)
{
    return !textOf(row, kSenha).trimmed().isEmpty() || !textOf(row, kHash).trimmed().isEmpty();
}

bool senhaConfere(const data::Recordset& row, const QString& typed)
{
    const QString hash = textOf(row, kHash);
    // The hash decides whenever there is one, whatever uSenha says; a blank attempt is then
    // verified like any other.
    if (!hash.trimmed().isEmpty())
        return confereHash(hash, typed);
    // No hash: only a user recorded without a password lets a blank one in.
    if (!textOf(row, kSenha).trimmed().isEmpty())
        return false;
    return senhaEmBranco(typed);
}

void gravaSenha(data::Recordset& row, const QString& typed)
{
    if (senhaEmBranco(typed)) {
        row.setValue(kSenha, QString::fromUtf16(SenhaVazia));
        // The old hash must go as well: senhaConfere looks at it first and would go on asking for
        // the removed password.
        row.setValue(kHash, data::Value());
        return;
    }
    if (typed.trimmed().size() > TamanhoMaximoSenha)
        data::raise(data::err::FieldTooSmall, kSenha);
    // Hashed before either field is set, so a failure here leaves the row's marker and hash as
    // they were.
    const QString hash = hashSenha(typed);
    row.setValue(kSenha, QString::fromUtf16(SenhaMarcada));
    row.setValue(kHash, hash);
}

namespace detail {
void setCustoDoHash(unsigned long long operacoes, size_t memoria)
{
    operacoesDoHash = operacoes;
    memoriaDoHash = memoria;
}
} // namespace detail

} // namespace app
