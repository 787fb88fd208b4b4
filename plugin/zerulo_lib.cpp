#include "plugin/zerulo_lib.h"

#include <new>

#include "imagemodel/image.h"
#include "plugin/operator_db.h"

struct ZeruloLibIntern {
    quorvex::ImagingOperatorDB* catalogue = nullptr;
    quorvex::ObjectStorage* storage = nullptr;
    quorvex::LibInfo info;
};

using namespace quorvex;

ZeruloLib::ZeruloLib() : d_(new ZeruloLibIntern) { d_->info.setLibName("velmora"); }

// A catalogue or storage still present is the host's to release first.
ZeruloLib::~ZeruloLib() { delete d_; }

void ZeruloLib::init() {
    if (d_->storage == nullptr) d_->storage = new ObjectStorage;
    if (d_->catalogue == nullptr) d_->catalogue = new ImagingOperatorDB(this);
}

void ZeruloLib::release() {
    delete d_->storage;
    d_->storage = nullptr;
    delete d_->catalogue;
    d_->catalogue = nullptr;
}

bool ZeruloLib::createOperator(ImagingOperator** out, WString const& displayName) {
    if (d_->catalogue == nullptr) init();
    return d_->catalogue->createOperator(out, displayName);
}

void ZeruloLib::releaseOperator(ImagingOperator* op) {
    if (d_->catalogue == nullptr) init();
    d_->catalogue->releaseOperator(op);
}

void ZeruloLib::operators(ImagingOperator*** array, int* count) {
    if (d_->catalogue == nullptr) init();
    d_->catalogue->operators(array, count);
}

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
