/*
 * Moves decoding, encoding, selecting and import planning of library packs onto background workers
 * and returns a future for each. The lambdas capture by value, because the referenced arguments
 * may be gone when the worker starts.
 */
#include "data/transfer/library_pack_tasks.h"

#include "data/async/background_task.h"
#include "domain/library_pack_codec.h"

QFuture<LibraryPack> decodeLibraryPack(const QByteArray& bytes) {
    return runInBackground([bytes] { return LibraryPackCodec::decode(bytes); });
}

QFuture<QByteArray> encodeLibraryPack(const LibraryPack& pack) {
    return runInBackground([pack] {
        // Each entry is deflated on a worker of its own while the next deck is encoded.
        const LibraryPackCodec::Deflate deflate = [](const QString& name, const QByteArray& bytes) {
            // Returns a future, so the encoder can go on while this entry is compressed; name and
            // bytes are captured by value to outlive the call.
            return runInBackground(
                [name, bytes] { return ZipWriter::compress(name, bytes, ZipWriter::Method::Deflated); });
        };
        return LibraryPackCodec::encode(pack, QDateTime::currentDateTime(), deflate);
    });
}

QFuture<LibraryPack> selectLibraryPack(const LibraryPackSelection& selection) {
    return runInBackground([selection] {
        // The names bind by position to the captured tuple, so their order must match the alias in
        // the header.
        const auto& [organization, documents, rootId, selectedIds] = selection;
        return LibraryPack::select(organization, documents, rootId, selectedIds);
    });
}

QFuture<PackImportPlan> planLibraryPackImport(const PackImportInput& input) {
    return runInBackground([input] {
        const auto& [pack, organization, documents, options] = input;
        return PackImportPlan::create(pack, organization, documents, options);
    });
}
