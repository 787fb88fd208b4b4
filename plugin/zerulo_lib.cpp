#include "plugin/zerulo_lib.h"

#include <mutex>
#include <new>

#include "imagemodel/image.h"
#include "plugin/operator_db.h"

struct ZeruloLibIntern {
    quorvex::ImagingOperatorDB* catalogue = nullptr;
    quorvex::ObjectStorage* storage = nullptr;
    quorvex::LibInfo info;
    std::mutex lock;  // a host may share one library object between threads
};

using namespace quorvex;

ZeruloLib::ZeruloLib() : d_(new ZeruloLibIntern) { d_->info.setLibName("velmora"); }

// A catalogue or storage still present is the host's to release first.
ZeruloLib::~ZeruloLib() { delete d_; }

namespace {

// The catalogue, made on first use; callers hold d.lock.
ImagingOperatorDB& readyCatalogue(ZeruloLib& lib, ZeruloLibIntern& d) {
    if (d.storage == nullptr) d.storage = new ObjectStorage;
    if (d.catalogue == nullptr) d.catalogue = new ImagingOperatorDB(&lib);
    return *d.catalogue;
}

// The catalogue's factories hold no state, so operators are made outside the lock.
ImagingOperatorDB& sharedCatalogue(ZeruloLib& lib, ZeruloLibIntern& d) {
    std::lock_guard<std::mutex> const held(d.lock);
    return readyCatalogue(lib, d);
}

}  // namespace

void ZeruloLib::init() {
    std::lock_guard<std::mutex> const held(d_->lock);
    readyCatalogue(*this, *d_);
}

void ZeruloLib::release() {
    std::lock_guard<std::mutex> const held(d_->lock);
    delete d_->storage;
    d_->storage = nullptr;
    delete d_->catalogue;
    d_->catalogue = nullptr;
}

bool ZeruloLib::createOperator(ImagingOperator** out, WString const& displayName) {
    return sharedCatalogue(*this, *d_).createOperator(out, displayName);
}

void ZeruloLib::releaseOperator(ImagingOperator* op) { sharedCatalogue(*this, *d_).releaseOperator(op); }

void ZeruloLib::operators(ImagingOperator*** array, int* count) { sharedCatalogue(*this, *d_).operators(array, count); }

void ZeruloLib::createImage(AbstractImage** out, WString const& pixelTypeName) {
    *out = nullptr;
    // The order of the library's type names.
    if (pixelTypeName == "unsigned char") *out = new Image<unsigned char>;
    else if (pixelTypeName == "float") *out = new Image<float>;
    else if (pixelTypeName == "double") *out = new Image<double>;
    else if (pixelTypeName == "int") *out = new Image<int>;
    else if (pixelTypeName == "short") *out = new Image<short>;
}

void ZeruloLib::deleteObject(Object* object) {
    try {
        delete object;
    } catch (...) {
    }
}

LibInfo ZeruloLib::libraryInfo() { return d_->info; }

extern "C" ImagingLibrary* qv_plugin_library() { return new (std::nothrow) ZeruloLib; }
