// The file as a QFile, unbuffered: Qt gives the system's reason for a refusal in its words.
#include <kxr/Exceptions.h>
#include <kxr/FileStream.h>

#include <QByteArray>
#include <QFile>

namespace kxr {

struct TFileStream::Private {
    QFile file;
};

TFileStream::TFileStream(const std::string& fileName)
    : fileName_(fileName), d_(std::make_unique<Private>()) {
    d_->file.setFileName(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (!d_->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFCreateError(fileName_, d_->file.errorString().toStdString());
}

TFileStream::~TFileStream() = default;

void TFileStream::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const qint64 written = d_->file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (written <= 0)
            throw EWriteError(fileName_, d_->file.errorString().toStdString());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace kxr
