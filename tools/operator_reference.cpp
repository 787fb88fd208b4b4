// Writes the operator reference (docs/operators.md) from a built module, as a host sees the
// catalogue: every operator with its category, the source file that implements it and every port
// with its kind, type, default value and description.
//   operator_reference <module> <source root> <out.md>
// The source root is searched for the header that declares each operator's class.

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/lib_manager.h"
#include "foundation/operator.h"
#include "foundation/operator_property.h"
#include "imagemodel/image.h"
#include "imagemodel/port_values.h"

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

// The position is the category number, so the order has to follow the values `category()` returns:
// 0 is point, 13 is recognition. A new category needs its entry at the matching index.
char const* const kCategories[] = {"point",  "smoothing",     "equalizer", "band pass", "morphology",
                                   "dyadic", "adaptive",      "estimator", "scaling",   "unary functor",
                                   "binary", "Hough",         "generator", "recognition"};

// The number stays in the text even when the name is found, so 1 reads "smoothing (1)". A negative
// number, or one past the table such as 14, gives "unknown (14)" and never indexes the array.
std::string categoryName(int c) {
    std::string const name = c >= 0 && c < int(std::size(kCategories)) ? kCategories[c] : "unknown";
    return name + " (" + std::to_string(c) + ")";
}

// There is no default label: a type without a case falls out of the switch and reads as "type N",
// so it still shows up in the reference.
std::string typeName(int type) {
    switch (type) {
    case TypeInt: return "int";
    case TypeReal: return "real";
    case TypeImage: return "image";
    case TypeString: return "string, one of a list";
    case TypeOperatorList: return "operator, one of a list";
    case TypeUnaryFunctorList: return "unary functor, one of a list";
    case TypeBinaryFunctorList: return "binary functor, one of a list";
    case TypeOverlay: return "overlay";
    case TypePixelGroups: return "pixel groups";
    }
    return "type " + std::to_string(type);
}

// Table cells: no line breaks, and a bar does not end the cell.
std::string cell(std::string text) {
    std::string out;
    for (char c : text) {
        // Scanning byte by byte is fine for UTF-8, where neither character can occur inside a
        // multi-byte sequence. `a|b` becomes `a\|b`.
        if (c == '|') out += "\\|";
        else if (c == '\n') out += ' ';
        else out += c;
    }
    return out;
}

// The quotes show where a name starts and ends, so blanks at either end stay visible. Quotes
// inside the text are not escaped.
std::string quoted(WString const& s) {
    std::string text(1, '"');
    text += s.toUtf8();
    text += '"';
    return text;
}

std::string number(double v) {
    char text[64];
    // Ten significant digits hide binary rounding noise and %g drops trailing zeros: 0.1 prints as
    // 0.1, and a third as 0.3333333333.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// How a choice or a value object reads in the reference.
std::string describe(Object* o) {
    // Null has to be handled first: every cast below would yield null for it, and the last line
    // would then call `name()` through it.
    if (o == nullptr) return "none";
    if (auto* v = dynamic_cast<IntValue*>(o)) return std::to_string(v->value);
    if (auto* v = dynamic_cast<RealValue*>(o)) return number(v->value);
    if (auto* v = dynamic_cast<WStringObject*>(o)) return quoted(*v);
    if (auto* op = dynamic_cast<Operator*>(o)) return quoted(op->displayName());
    if (auto* image = dynamic_cast<AbstractImage*>(o)) return "image of " + image->pixelTypeName().toUtf8();
    // Objects of no type tested above are identified by their own name, without quotes.
    return o->name().toUtf8();
}

// The pixel type of the images a port's factory makes; empty when it makes none.
std::string pixelType(OperatorProperty const& p) {
    ObjectAllocator* alloc = p.allocator();
    if (alloc == nullptr || p.type() != TypeImage) return "";
    // The property's type only says "image", so a sample is made to ask for its pixel type. An
    // object that is not an `AbstractImage` leaves the name empty.
    Object* o = alloc->create();
    auto* image = dynamic_cast<AbstractImage*>(o);
    std::string const name = image ? image->pixelTypeName().toUtf8() : "";
    // The sample goes back to the allocator that made it. The name was copied into a string before
    // this, so it outlives the image.
    alloc->destroy(o);
    return name;
}

// "quorvex::OperatorGauss<unsigned char>" -> "OperatorGauss".
std::string className(Object const& o) {
    int status = 0;
    // `__cxa_demangle` returns a malloc'ed buffer, hence `std::free` as the deleter. When status
    // is not 0 the name is used as `getClassName()` gave it.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(o.getClassName(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 ? name.get() : o.getClassName();
    // Template arguments must go before the namespace is cut, because they may contain "::"
    // themselves: with `a::B<a::C>` the search from the right would otherwise leave `C>`.
    if (auto const t = text.find('<'); t != std::string::npos) text.erase(t);
    if (auto const ns = text.rfind("::"); ns != std::string::npos) text.erase(0, ns + 2);
    return text;
}

// Class name -> the source (or, without one, the header) of the file pair that declares it.
std::map<std::string, std::string> sourceFiles(fs::path const& root) {
    // A plain word scan, not a parser: a class is found where `class` and its name stand as
    // separate words in a header. The keys carry no namespace or template arguments, which is the
    // form `className` produces for the lookup.
    std::map<std::string, std::string> found;
    for (char const* dir : {"plugin", "operators"}) {
        // Both directories must exist below the root, since this iterator's constructor throws
        // when it cannot open one.
        for (auto const& entry : fs::recursive_directory_iterator(root / dir)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string word, previous;
            while (in >> word) {
                // The word after `class` counts only without these characters, so `class Foo;` is
                // passed over as a forward declaration while `class Foo : public Bar` is recorded.
                if (previous == "class" && word.find_first_of(";(<") == std::string::npos) {
                    fs::path file = entry.path();
                    // `replace_extension` changes the path in place, so the test works on a copy
                    // and the header's path survives when there is no .cpp beside it.
                    if (fs::exists(fs::path(file).replace_extension(".cpp"))) file.replace_extension(".cpp");
                    // `emplace` keeps the first entry for a name, so a class found under plugin
                    // wins over one of the same name under operators. Paths are relative to the
                    // root with forward slashes because they end up in links.
                    found.emplace(word, fs::relative(file, root).generic_string());
                }
                previous = word;
            }
        }
    }
    return found;
}

// The property is borrowed from the operator and is used only while that operator has not been
// released.
struct Port {
    char const* kind;
    OperatorProperty* property;
};

// The order inputs, parameters, outputs, each by index, is the one the introduction written by
// `main` promises to readers.
std::vector<Port> portsOf(ImagingOperator& op) {
    std::vector<Port> ports;
    for (int i = 0; i < op.numInputs(); ++i) ports.push_back({"input", op.input(i)});
    for (int i = 0; i < op.numParameters(); ++i) ports.push_back({"parameter", op.parameter(i)});
    for (int i = 0; i < op.numOutputs(); ++i) ports.push_back({"output", op.output(i)});
    return ports;
}

// Builds up to three parts: the type, the pixel type if the port's factory makes images, and the
// choices if it is selectable, as in `string, one of a list: "a", "b"`.
std::string portType(OperatorProperty const& p) {
    std::string text = typeName(p.type());
    if (std::string const pixels = pixelType(p); !pixels.empty()) text += " of " + pixels;
    if (p.isSelectable()) {
        text += ": ";
        for (int k = 0; k < p.numSelectables(); ++k) {
            if (k > 0) text += ", ";
            text += describe(p.selectable(k));
        }
    }
    return text;
}

// Reads the object bound at this moment, so it is the default only as long as nothing has been
// bound to the operator. An unbound parameter asks for a choice, while an unbound input or output
// leaves the cell blank.
std::string portDefault(Port const& port) {
    Object* o = port.property->object();
    if (std::string(port.kind) != "parameter") return o ? describe(o) : "";
    return o ? describe(o) : "none: choose one";
}

// The pixel types of the images an operator reads, "no image" for a generator.
std::string imagesRead(ImagingOperator& op) {
    // The set drops duplicates and sorts, so two inputs of the same pixel type are listed once and
    // the text does not depend on port order.
    std::set<std::string> reads;
    for (int k = 0; k < op.numInputs(); ++k)
        if (std::string const pixels = pixelType(*op.input(k)); !pixels.empty()) reads.insert(pixels);
    std::string text;
    for (std::string const& t : reads) {
        if (!text.empty()) text += ", ";
        text += t;
    }
    // `writeOperator` compares against this exact text to choose its wording, so the two must
    // change together.
    return text.empty() ? "no image" : text;
}

// The index counts from 1 and forms the anchor `op-<index>`, which the catalogue table in `main`
// links to; both must get the same number.
void writeOperator(std::ostream& out, int index, ImagingOperator& op, std::map<std::string, std::string> const& files) {
    std::vector<Port> const ports = portsOf(op);

    std::string const cls = className(op);
    auto const file = files.find(cls);
    out << "<a id=\"op-" << index << "\"></a>\n### " << index << ". " << quoted(op.displayName()) << "\n\n";
    out << "Category " << categoryName(op.category()) << "; class `" << cls << "` in ";
    // The stored path is relative to the source root, and "../" leads there from a document one
    // directory below it, such as docs/operators.md.
    if (file != files.end()) out << "[`" << file->second << "`](../" << file->second << ")";
    else out << "(no source found)";
    std::string const reads = imagesRead(op);
    out << "; reads " << (reads == "no image" ? reads : "images of " + reads) << ".\n\n";
    out << "| port | kind | type | default | description |\n|---|---|---|---|---|\n";
    for (Port const& port : ports) {
        OperatorProperty const& p = *port.property;
        // Escaping comes last, on the finished text of a cell, so that bars inside names, choices
        // and defaults are covered too.
        out << "| " << cell(quoted(p.name())) << " | " << port.kind << " | " << cell(portType(p)) << " | "
            << cell(portDefault(port)) << " | " << cell(p.desc().toUtf8()) << " |\n";
    }
    out << "\n";
}

}  // namespace

// Loads the module, maps classes to sources, renders everything into memory, hands the operators
// back and only then writes the file. Returns 2 for wrong usage and 1 when the module cannot be
// loaded or the output cannot be written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: operator_reference <module> <source root> <out.md>\n");
        return 2;
    }
    ImagingLibrary* library = LibManager::loadLibrary(argv[1]);
    if (!library) {
        std::fprintf(stderr, "operator_reference: cannot load %s\n", argv[1]);
        return 1;
    }
    std::map<std::string, std::string> const files = sourceFiles(argv[2]);
    ImagingOperator** list = nullptr;
    int count = 0;
    library->operators(&list, &count);

    std::ostringstream out;
    out << "# Operator reference\n\n"
           "The "
        << count
        << " operators of the `imaging` module in catalogue order, as a host sees them: the display name\n"
           "that `createOperator` takes, the category that `category()` returns, the class and the file that\n"
           "implements it, then every port, inputs first, then parameters, then outputs, each in index order\n"
           "(`input(i)`, `parameter(i)`, `output(i)`). Names are used exactly as quoted, typos included.\n\n"
           "- **type**: an image port names the pixel type of the `Image<T>` it takes or gives; an operator\n"
           "  reads only images of that type (another is `InputError`). A selectable parameter lists its\n"
           "  choices: bind one of them (`setParameter(name, port->selectable(k))`).\n"
           "- **default**: the value a fresh operator holds. `int` and `real` parameters hold an `IntValue` or\n"
           "  `RealValue` the operator owns; set `parameter(name)->objectAs<IntValue>()->value`. \"none: choose\n"
           "  one\" must be bound before `execute()` (else `ParameterError`). Inputs and outputs start unbound.\n\n"
           "Generated by `tools/operator_reference` from the built module; the test\n"
           "`docs.OperatorReferenceIsCurrent` fails when this file is stale. To regenerate:\n\n"
           "    ./build/release/tools/operator_reference build/release/plugin/imaging.so . docs/operators.md\n\n"
           "## Catalogue\n\n"
           "| # | display name | category | reads |\n|---|---|---|---|\n";
    // One pass over the operators fills both the catalogue table and the detail sections. The
    // sections are collected apart because a table row must not be interrupted by other text.
    std::ostringstream sections;
    for (int i = 0; i < count; ++i) {
        ImagingOperator& op = *list[i];
        out << "| " << i + 1 << " | [" << cell(quoted(op.displayName())) << "](#op-" << i + 1 << ") | "
            << categoryName(op.category()) << " | " << imagesRead(op) << " |\n";
        writeOperator(sections, i + 1, op, files);
    }
    out << "\n## Operators\n\n" << sections.str();

    // The operators go back before their library is released and deleted. By now all their text
    // has been copied into the streams, and nothing below touches them.
    for (int i = 0; i < count; ++i) library->releaseOperator(list[i]);
    ::operator delete(list);
    library->release();
    delete library;

    std::string const text = out.str();
    // Binary mode keeps line ends as a bare "\n" on every platform, so the same module gives the
    // same bytes.
    std::ofstream file(argv[3], std::ios::binary);
    // The text ends in a blank line whether or not there are operators, so dropping one character
    // leaves exactly one line end.
    file << text.substr(0, text.size() - 1);  // one line end at the end
    if (!file) {
        std::fprintf(stderr, "operator_reference: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
