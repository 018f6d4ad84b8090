/*
 * Turns a saved table into a byte stream in the .NET binary serialisation format and reads such a
 * stream back. Writing walks the table once and emits records in a fixed order with hand-assigned
 * object ids. Reading takes two stages: Parser decodes the records into a flat store of objects
 * linked by id, then TableReader walks that graph from the root and accepts only the exact types
 * and members of this table. Parser::Run must finish before TableReader starts, because references
 * may point forward in the stream. Both stages report trouble by throwing ParseError, which
 * ReadDataMainNrbf turns into a reason text.
 */
#include "framework/data/DataMainNrbf.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace Groundwork {

namespace {

// Record types, binary member types and primitive types of the stream. Class records without member
// types (2 and 3) are never written with the serialiser's default settings and are refused.
namespace rt {
// The two null-run records differ only in the width of their count: one byte for
// ObjectNullMultiple256, four for ObjectNullMultiple.
constexpr std::uint8_t Header = 0, ClassWithId = 1, SystemClassWithMembersAndTypes = 4, ClassWithMembersAndTypes = 5, ObjectString = 6,
                       BinaryArray = 7, MemberPrimitiveTyped = 8, MemberReference = 9, ObjectNull = 10,
                       MessageEnd = 11, BinaryLibrary = 12, ObjectNullMultiple256 = 13, ObjectNullMultiple = 14,
                       ArraySinglePrimitive = 15, ArraySingleObject = 16, ArraySingleString = 17;
}
namespace bt {
constexpr std::uint8_t Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5,
                       StringArray = 6, PrimitiveArray = 7;
}
namespace pt {
// Number 4 is a gap in this list, so a plain range check is not enough; IsPrimitive excludes it
// explicitly.
constexpr std::uint8_t Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
                       SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15,
                       UInt64 = 16;
}

// Compared exactly, case included, after the assembly part has been split off and spaces trimmed.
// The writer builds its full type names from the same constants, so a change here affects both
// directions.
constexpr std::string_view kKeyType = "Groundwork.DataMainPeremen";
constexpr std::string_view kStType = "Groundwork.DataMainManager+ST";
constexpr std::string_view kOurAssembly = "Assembly-Groundwork";
constexpr std::string_view kDictionary = "System.Collections.Generic.Dictionary`2";
constexpr std::string_view kKeyValuePair = "System.Collections.Generic.KeyValuePair`2";
constexpr std::string_view kEnumComparer = "System.Collections.Generic.EnumEqualityComparer`1";
constexpr std::string_view kObjectComparer = "System.Collections.Generic.ObjectEqualityComparer`1";

// ---------------------------------------------------------------- writing

std::string Qualified(std::string_view type) { return std::string(type) + ", " + kDataMainAssembly; }

// Byte sink for the writer. Multi-byte numbers go out least significant byte first whatever the
// host's byte order, matching Parser::Raw.
class Out {
public:
    std::vector<std::uint8_t> bytes;

    void U8(std::uint8_t v) { bytes.push_back(v); }
    void I32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
    void U16(std::uint16_t v) { Raw(v, 2); }
    void F32(float v) { Raw(std::bit_cast<std::uint32_t>(v), 4); }
    // The length goes first, seven bits per byte, low group first, with the top bit set while more
    // groups follow. A length of 300 gives AC 02: 300 & 7F is 2C, marked as AC, and 300 >> 7 is 2.
    // The do-while makes an empty string still write its single 0 length byte.
    void Str(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? (b | 0x80) : b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }

private:
    void Raw(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// ---------------------------------------------------------------- reading

struct ParseError {
    std::size_t at; // npos: a fault of the object graph, not of one byte
    std::string what;
};

// The primitive field means something only for Primitive and PrimitiveArray; it stays 0 for the
// other binary types.
struct MemberType {
    std::uint8_t binaryType = 0;
    std::uint8_t primitive = 0;
};

// Layout shared by the objects of one class record and the later records that name it by id. names
// and types run in parallel, and an object's values follow the same order, which is what lets
// Member look a value up by the position of its name.
struct ClassMeta {
    std::string name;
    std::optional<std::string> library; // null: a class of the runtime library
    std::vector<std::string> names;
    std::vector<MemberType> types;
};

// A default Value is Null, and ReadArray relies on that when it grows an array by a run of nulls.
// bits holds the raw little-endian bytes zero-extended to 64 bits, so a reader must narrow them by
// the primitive type: an Int32 of -1 is stored as FFFFFFFF, not as a 64-bit -1.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Ref };
    Kind kind = Kind::Null;
    std::uint8_t primitive = 0;
    // The object's id in the stream, not its index in the store; resolve it with Parser::Find.
    std::int32_t ref = 0;
    std::uint64_t bits = 0;
};

struct Obj {
    enum class Kind : std::uint8_t { Class, Array, String };
    Kind kind = Kind::Class;
    std::size_t meta = 0;      // classes
    // Left empty for arrays of primitives, whose elements are consumed but not kept.
    std::vector<Value> values; // class members in declared order, or array elements
    std::string text;          // strings
    std::uint8_t record = 0;   // arrays: their record type
    std::uint8_t arrayType = 0;
    std::int32_t rank = 1;
    std::uint8_t elementType = 0;
    std::string elementClass;
};

// Bounds the recursion between ReadValue, ReadClass and ReadArray, and so the stack a deeply
// nested stream can use. Top-level objects have depth 0 and depth 32 is still accepted.
constexpr int kMaxDepth = 32;
// Save tables hold a handful of entries; this only keeps hostile null runs from exhausting memory.
constexpr std::int64_t kMaxArrayElements = 1 << 20;

// Reads the stream strictly forwards, without knowing what the objects mean. Run is meant to be
// called once; afterwards RootId, Find and Meta give access to the result, and what they return
// points into this parser, so it must outlive its users.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> in) : in_(in) {}

    void Run() {
        if (U8() != rt::Header) Fail("no stream header");
        rootId_ = I32();
        I32(); // header id
        const std::int32_t major = I32(), minor = I32();
        if (major != 1 || minor != 0) Fail("unsupported stream version");
        for (;;) {
            const std::size_t at = pos_;
            const std::uint8_t record = U8();
            switch (record) {
            case rt::MessageEnd:
                // References are checked only here because an object may be named before it
                // appears: the writer's root record refers to objects 2 and 3, which come after
                // it. The root id itself is not in this list; TableReader finds out whether it
                // exists.
                for (std::int32_t id : references_)
                    if (!objects_.contains(id)) Fail("reference to object " + std::to_string(id) + " that is not in the stream");
                return;
            case rt::BinaryLibrary: ReadLibrary(); break;
            case rt::ClassWithId:
            case rt::SystemClassWithMembersAndTypes:
            case rt::ClassWithMembersAndTypes: ReadClass(record, 0); break;
            case rt::ObjectString: ReadString(); break;
            case rt::BinaryArray:
            case rt::ArraySinglePrimitive:
            case rt::ArraySingleObject:
            case rt::ArraySingleString: ReadArray(record, 0); break;
            // Stepping back to the record byte makes the error name the offending byte instead of
            // the one after it.
            default: pos_ = at; Fail("unexpected record type " + std::to_string(record) + " at top level");
            }
        }
    }

    std::int32_t RootId() const { return rootId_; }
    const Obj* Find(std::int32_t id) const {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : &store_[it->second];
    }
    const ClassMeta& Meta(const Obj& o) const { return metas_[o.meta]; }

private:
    [[noreturn]] void Fail(std::string what) const { throw ParseError{pos_, std::move(what)}; }
    void Need(std::size_t n) const {
        // The subtraction cannot wrap, as pos_ never passes the end, whereas pos_ + n could
        // overflow for a huge n.
        if (in_.size() - pos_ < n) Fail("truncated");
    }
    std::size_t Remaining() const { return in_.size() - pos_; }

    // Checks the length before touching the data, so a failed read leaves pos_ where the field
    // began and the error points there. n must be at most 8, the width of the result.
    std::uint64_t Raw(std::size_t n) {
        Need(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Raw(1)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Raw(4))); }

    std::string Str() {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            // Five groups of seven bits cover a 32-bit length, so a sixth byte is refused. Bytes
            // AC 02 give 2C + (2 << 7) = 300.
            if (shift == 35) Fail("bad string length");
            const std::uint8_t b = U8();
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) Fail("bad string length");
        // Must come before the string is built, or a false length would read past the input and
        // could ask for up to 2 GB of memory.
        Need(length);
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), length);
        pos_ += length;
        return s;
    }

    static bool IsPrimitive(std::uint8_t type) {
        return type >= pt::Boolean && type <= pt::UInt64 && type != 4;
    }

    // A primitive's bits; the variable-length ones are skipped and read as 0.
    std::uint64_t ReadPrimitive(std::uint8_t type) {
        switch (type) {
        case pt::Boolean:
        case pt::Byte:
        case pt::SByte: return Raw(1);
        case pt::Int16:
        case pt::UInt16: return Raw(2);
        case pt::Int32:
        case pt::UInt32:
        case pt::Single: return Raw(4);
        case pt::Int64:
        case pt::UInt64:
        case pt::Double:
        case pt::TimeSpan:
        case pt::DateTime: return Raw(8);
        case pt::Char: {
            const std::uint8_t lead = U8();
            // The lead byte of a UTF-8 character tells how many continuation bytes follow. E2
            // shifted right by 4 is E, so two more are read; a stray continuation byte such as 80
            // matches no pattern, gives -1 and is refused.
            const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
            if (extra < 0) Fail("bad character");
            for (int i = 0; i < extra; ++i)
                if ((U8() & 0xC0) != 0x80) Fail("bad character");
            return 0;
        }
        // A decimal travels as length-prefixed text; reading the string is enough to step over it.
        case pt::Decimal: Str(); return 0;
        default: Fail("bad primitive type " + std::to_string(type));
        }
    }

    // Negative ids are valid, since the writer gives them to objects written inline. Zero and
    // repeated ids are refused, so an id names exactly one object.
    void Register(std::int32_t id, std::size_t index) {
        if (id == 0) Fail("object id 0");
        if (!objects_.emplace(id, index).second) Fail("object id " + std::to_string(id) + " used twice");
    }

    // Returns an index and not a reference, because store_ may reallocate while the object's own
    // members are being read.
    std::size_t NewObject(Obj o) {
        store_.push_back(std::move(o));
        return store_.size() - 1;
    }

    std::string LibraryName(std::int32_t id) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) Fail("library " + std::to_string(id) + " not declared before use");
        return it->second;
    }

    void ReadLibrary() {
        const std::int32_t id = I32();
        std::string name = Str();
        // Libraries have their own id map, so this catches a clash between two libraries but not
        // one between a library and an object.
        if (!libraries_.emplace(id, std::move(name)).second) Fail("library id used twice");
    }

    // Reads the extra data that follows a binary type byte, which differs by type: nothing, a
    // primitive type, a class name, or a class name with a library id. The bytes must be consumed
    // even when className is null and the name is not wanted, or the next field would be read from
    // the wrong place.
    MemberType ReadTypeInfo(std::uint8_t binaryType, std::string* className) {
        MemberType t{binaryType, 0};
        switch (binaryType) {
        case bt::Primitive:
        case bt::PrimitiveArray:
            t.primitive = U8();
            if (!IsPrimitive(t.primitive)) Fail("bad primitive type " + std::to_string(t.primitive));
            break;
        case bt::String:
        case bt::Object:
        case bt::ObjectArray:
        case bt::StringArray: break;
        case bt::SystemClass: {
            std::string name = Str();
            if (className) *className = std::move(name);
            break;
        }
        case bt::Class: {
            std::string name = Str();
            // Called for its check alone: the library must have been declared already. The
            // returned name is dropped.
            LibraryName(I32());
            if (className) *className = std::move(name);
            break;
        }
        default: Fail("bad member type " + std::to_string(binaryType));
        }
        return t;
    }

    // Reads a class object after its record byte and returns its id. A full record brings its own
    // member layout; ClassWithId borrows the layout of an earlier record and goes straight to the
    // values. Nested objects are read recursively through ReadValue.
    std::int32_t ReadClass(std::uint8_t record, int depth) {
        if (depth > kMaxDepth) Fail("objects nested too deep");
        const std::int32_t id = I32();
        std::size_t meta = 0;
        if (record == rt::ClassWithId) {
            const std::int32_t metaId = I32();
            auto it = metaById_.find(metaId);
            if (it == metaById_.end()) Fail("class record by id names no earlier class");
            meta = it->second;
        } else {
            ClassMeta m;
            m.name = Str();
            const std::int32_t count = I32();
            // Each member name takes at least its length byte, so a count above the remaining
            // bytes must be false. Testing it here keeps the reserve below from allocating for it.
            if (count < 0 || static_cast<std::size_t>(count) > Remaining()) Fail("bad member count");
            m.names.reserve(count);
            for (std::int32_t i = 0; i < count; ++i) m.names.push_back(Str());
            std::vector<std::uint8_t> binaryTypes(count);
            // The stream holds the type bytes of all members first and their extra data
            // afterwards, hence two loops; merging them would mix the two sections up.
            for (auto& b : binaryTypes) b = U8();
            for (std::uint8_t b : binaryTypes) m.types.push_back(ReadTypeInfo(b, nullptr));
            if (record == rt::ClassWithMembersAndTypes) m.library = LibraryName(I32());
            meta = metas_.size();
            metas_.push_back(std::move(m));
            // Entered before the members are read, so an object nested in this one may already
            // reuse the layout. Only full records are entered: a later ClassWithId must name the
            // record that defined the class, not another ClassWithId.
            metaById_[id] = meta;
        }
        Obj o;
        o.kind = Obj::Kind::Class;
        o.meta = meta;
        const std::size_t index = NewObject(std::move(o));
        // The id is taken before the members are read, so a nested object that claims the same id
        // is refused.
        Register(id, index);
        const std::size_t members = metas_[meta].types.size();
        std::vector<Value> values;
        values.reserve(members);
        for (std::size_t i = 0; i < members; ++i) {
            // Copied, and looked up afresh on each pass, because reading a nested class can add to
            // metas_ and move its elements.
            const MemberType type = metas_[meta].types[i];
            // The layout already gives the type of a primitive member, so its bytes stand bare,
            // with no record byte in front. Other members arrive as a record of their own.
            if (type.binaryType == bt::Primitive) {
                Value v;
                v.kind = Value::Kind::Primitive;
                v.primitive = type.primitive;
                v.bits = ReadPrimitive(type.primitive);
                values.push_back(v);
            } else {
                values.push_back(ReadValue(depth + 1, nullptr));
            }
        }
        // Indexed again only now, since nested reads may have reallocated store_.
        store_[index].values = std::move(values);
        return id;
    }

    std::int32_t ReadString() {
        const std::int32_t id = I32();
        Obj o;
        o.kind = Obj::Kind::String;
        o.text = Str();
        Register(id, NewObject(std::move(o)));
        return id;
    }

    std::int32_t ReadArray(std::uint8_t record, int depth) {
        if (depth > kMaxDepth) Fail("objects nested too deep");
        const std::int32_t id = I32();
        Obj o;
        o.kind = Obj::Kind::Array;
        o.record = record;
        std::int64_t total = 1;
        MemberType element;
        if (record == rt::BinaryArray) {
            o.arrayType = U8();
            if (o.arrayType > 5) Fail("bad array type");
            o.rank = I32();
            if (o.rank < 1 || o.rank > 32) Fail("bad array rank");
            for (std::int32_t i = 0; i < o.rank; ++i) {
                const std::int32_t length = I32();
                if (length < 0) Fail("negative array length");
                // total and length are each at most 2^31 - 1, so the 64-bit product cannot
                // overflow before the test below. Dimensions of 65536 by 65536 give 2^32 and are
                // refused; a zero dimension makes the total 0, and it stays 0.
                total = length == 0 ? 0 : total * length;
                if (total > std::numeric_limits<std::int32_t>::max()) Fail("array too large");
            }
            // Array types 3 to 5 carry one lower bound per dimension. They are read only to keep
            // the position right.
            if (o.arrayType >= 3)
                for (std::int32_t i = 0; i < o.rank; ++i) I32(); // lower bounds
            element = ReadTypeInfo(U8(), &o.elementClass);
        } else {
            total = I32();
            if (total < 0) Fail("negative array length");
            if (record == rt::ArraySinglePrimitive) {
                element = {bt::Primitive, U8()};
                if (!IsPrimitive(element.primitive)) Fail("bad primitive type");
            } else {
                element.binaryType = record == rt::ArraySingleObject ? bt::Object : bt::String;
            }
        }
        o.elementType = element.binaryType;
        const std::size_t index = NewObject(std::move(o));
        Register(id, index);

        if (element.binaryType == bt::Primitive) {
            // Every primitive takes at least one byte, so the length is checked against the input first.
            if (static_cast<std::uint64_t>(total) > Remaining()) Fail("truncated");
            // Elements are checked and stepped over without being stored, as the table never takes
            // data from a primitive array.
            for (std::int64_t i = 0; i < total; ++i) ReadPrimitive(element.primitive);
            return id;
        }
        if (total > kMaxArrayElements) Fail("array too large");
        std::vector<Value> values;
        // Only a hint: capped by the bytes left so that a large claimed length does not allocate
        // up front. A run of nulls may still make the array longer than this.
        values.reserve(static_cast<std::size_t>(std::min<std::int64_t>(total, static_cast<std::int64_t>(Remaining()))));
        while (static_cast<std::int64_t>(values.size()) < total) {
            std::uint32_t nullRun = 0;
            Value v = ReadValue(depth + 1, &nullRun);
            if (nullRun == 0) {
                values.push_back(v);
            } else {
                // values.size() is below total inside the loop, so the subtraction cannot wrap.
                // With 5 elements of which 2 are read, a run of 3 fills the array and a run of 4
                // is refused.
                if (nullRun > static_cast<std::uint64_t>(total) - values.size()) Fail("null run past the array's end");
                values.resize(values.size() + nullRun);
            }
        }
        store_[index].values = std::move(values);
        return id;
    }

    // One record standing for a value. Inside arrays a run of nulls comes back through nullRun.
    Value ReadValue(int depth, std::uint32_t* nullRun) {
        // Loops because a library declaration may stand in front of the value, as the writer does
        // before its first pair. It is recorded and the next record is tried.
        for (;;) {
            const std::size_t at = pos_;
            const std::uint8_t record = U8();
            Value v;
            switch (record) {
            case rt::BinaryLibrary: ReadLibrary(); continue;
            case rt::ClassWithId:
            case rt::SystemClassWithMembersAndTypes:
            case rt::ClassWithMembersAndTypes:
                v.kind = Value::Kind::Ref;
                v.ref = ReadClass(record, depth);
                return v;
            case rt::ObjectString:
                v.kind = Value::Kind::Ref;
                v.ref = ReadString();
                return v;
            case rt::BinaryArray:
            case rt::ArraySinglePrimitive:
            case rt::ArraySingleObject:
            case rt::ArraySingleString:
                v.kind = Value::Kind::Ref;
                v.ref = ReadArray(record, depth);
                return v;
            case rt::MemberPrimitiveTyped:
                v.kind = Value::Kind::Primitive;
                v.primitive = U8();
                if (!IsPrimitive(v.primitive)) Fail("bad primitive type");
                v.bits = ReadPrimitive(v.primitive);
                return v;
            case rt::MemberReference:
                v.kind = Value::Kind::Ref;
                v.ref = I32();
                // Noted for the check at the end of Run, as the target may not have been read yet.
                references_.push_back(v.ref);
                return v;
            case rt::ObjectNull: return v;
            case rt::ObjectNullMultiple256:
            case rt::ObjectNullMultiple: {
                // Class members pass no nullRun, so a run of nulls there falls through to the
                // error below; a single ObjectNull is accepted in both places.
                if (!nullRun) break;
                const std::int64_t count = record == rt::ObjectNullMultiple256 ? U8() : I32();
                // A count of 0 has to be refused, because ReadArray takes a nullRun of 0 to mean
                // one ordinary value and would append a null.
                if (count < 1) Fail("bad null run");
                *nullRun = static_cast<std::uint32_t>(count);
                return v;
            }
            default: break;
            }
            pos_ = at;
            Fail("unexpected record type " + std::to_string(record));
        }
    }

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::int32_t rootId_ = 0;
    std::vector<Obj> store_;
    std::vector<ClassMeta> metas_;
    // Object id to index in store_.
    std::unordered_map<std::int32_t, std::size_t> objects_;
    // Id of the class record that defined a layout to its index in metas_.
    std::unordered_map<std::int32_t, std::size_t> metaById_;
    std::unordered_map<std::int32_t, std::string> libraries_;
    std::vector<std::int32_t> references_;
};

// ---------------------------------------------------------------- the table in the graph

[[noreturn]] void NotATable(std::string what) { throw ParseError{std::string::npos, std::move(what)}; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool IsOurAssembly(std::string_view assembly) {
    // Only the part before the first comma counts, so the bare assembly name and one followed by
    // version details both match. Without a comma, find gives npos and substr keeps the whole
    // text.
    return Trim(assembly.substr(0, assembly.find(','))) == kOurAssembly;
}

// "Type, Assembly, Version=..." names one of our types.
bool IsOurType(std::string_view qualified, std::string_view type) {
    const auto comma = qualified.find(',');
    return comma != std::string_view::npos && Trim(qualified.substr(0, comma)) == type &&
           IsOurAssembly(qualified.substr(comma + 1));
}

// Matches "Base[[Arg0, Assembly...],[Arg1, Assembly...]]" against our argument types.
bool IsGeneric(std::string_view name, std::string_view base, std::initializer_list<std::string_view> args) {
    // For two arguments the text left after the base and the outer brackets is "[A, X],[B, X]".
    // Each turn removes one bracketed part, and the comma before it from the second on. An
    // argument ends at the first closing bracket, so one that is itself generic does not match.
    if (!name.starts_with(base)) return false;
    name.remove_prefix(base.size());
    if (!name.starts_with('[') || !name.ends_with(']')) return false;
    name = name.substr(1, name.size() - 2);
    std::size_t i = 0;
    for (std::string_view arg : args) {
        if (i++ > 0) {
            if (!name.starts_with(',')) return false;
            name.remove_prefix(1);
        }
        if (!name.starts_with('[')) return false;
        const auto close = name.find(']');
        if (close == std::string_view::npos || !IsOurType(name.substr(1, close - 1), arg)) return false;
        name.remove_prefix(close + 1);
    }
    // Leftover text means more arguments than expected, so the type is a different one.
    return name.empty();
}

// Checks the decoded graph against the one shape a table may have and builds the table from it.
// Anything unexpected is refused, not skipped, so data the table cannot hold is not dropped
// silently. It keeps a reference to the parser, which must already have run.
class TableReader {
public:
    explicit TableReader(const Parser& p) : p_(p) {}

    DataMainTable Read() {
        const Obj& root = Object(p_.RootId(), "the root");
        RequireClass(root, "the root", [](const ClassMeta& m) {
            return !m.library && IsGeneric(m.name, kDictionary, {kKeyType, kStType});
        });
        OnlyMembers(root, {"Version", "Comparer", "HashSize", "KeyValuePairs"});
        const std::int32_t version = Int32(Member(root, "Version", true), "Version");
        const std::int32_t hashSize = Int32(Member(root, "HashSize", true), "HashSize");
        if (hashSize < 0) NotATable("negative HashSize");

        // Either of two comparer types is accepted, while the writer emits only the enum one. The
        // choice is not kept in the table.
        const Value* comparer = Member(root, "Comparer", true);
        if (comparer->kind != Value::Kind::Ref) NotATable("Comparer is not an object");
        RequireClass(Object(comparer->ref, "Comparer"), "Comparer", [](const ClassMeta& m) {
            return !m.library && (IsGeneric(m.name, kEnumComparer, {kKeyType}) || IsGeneric(m.name, kObjectComparer, {kKeyType}));
        });

        const Value* pairs = Member(root, "KeyValuePairs", false);
        std::vector<DataMainTable::Entry> entries;
        // The member must be present exactly when HashSize is above 0, even if the array is empty.
        // The writer follows the same rule through hasPairs.
        if ((pairs != nullptr) != (hashSize > 0)) NotATable("KeyValuePairs does not match HashSize");
        if (pairs) {
            if (pairs->kind != Value::Kind::Ref) NotATable("KeyValuePairs is not an array");
            const Obj& array = Object(pairs->ref, "KeyValuePairs");
            if (array.kind != Obj::Kind::Array || array.record != rt::BinaryArray || array.arrayType != 0 ||
                array.rank != 1 || array.elementType != bt::SystemClass ||
                !IsGeneric(array.elementClass, kKeyValuePair, {kKeyType, kStType}))
                NotATable("KeyValuePairs is not an array of key/value pairs");
            if (array.values.size() > static_cast<std::size_t>(hashSize)) NotATable("more pairs than HashSize");
            for (const Value& element : array.values) {
                entries.push_back(Pair(element));
                // Compares the new key with those before it. The cost grows with the square of the
                // count, which is fine for a handful of entries.
                for (std::size_t i = 0; i + 1 < entries.size(); ++i)
                    if (entries[i].first == entries.back().first) NotATable("a key appears twice");
            }
        }
        return DataMainTable(version, hashSize, std::move(entries));
    }

private:
    const Obj& Object(std::int32_t id, std::string_view what) const {
        // Run has already resolved the references between objects, so the case left to fail here
        // is a root id that names nothing.
        const Obj* o = p_.Find(id);
        if (!o) NotATable(std::string(what) + " is missing");
        return *o;
    }

    template <class Pred>
    void RequireClass(const Obj& o, std::string_view what, Pred pred) const {
        // The kind is tested first because meta is meaningful only for classes; for a string or an
        // array, Meta could index an empty list.
        if (o.kind != Obj::Kind::Class || !pred(p_.Meta(o))) NotATable(std::string(what) + " is not of the expected type");
    }

    // Members may come in any order, but an unknown or repeated name is refused. That makes the
    // first match in Member the only one.
    void OnlyMembers(const Obj& o, std::initializer_list<std::string_view> allowed) const {
        const auto& names = p_.Meta(o).names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            bool known = false;
            for (std::string_view a : allowed) known = known || names[i] == a;
            if (!known) NotATable("unexpected member " + names[i] + " in " + p_.Meta(o).name);
            for (std::size_t j = 0; j < i; ++j)
                if (names[j] == names[i]) NotATable("member " + names[i] + " appears twice");
        }
    }

    const Value* Member(const Obj& o, std::string_view name, bool required) const {
        const auto& names = p_.Meta(o).names;
        // Names and values have equal length because ReadClass stores one value per declared
        // member. The result is null only for an absent member that is not required.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &o.values[i];
        if (required) NotATable("member " + std::string(name) + " missing");
        return nullptr;
    }

    static std::int32_t Int32(const Value* v, std::string_view what) {
        // No widening or conversion: an Int16 or Int64 holding the same number is refused. v must
        // not be null, so callers ask Member for a required one.
        if (v->kind != Value::Kind::Primitive || v->primitive != pt::Int32) NotATable(std::string(what) + " is not an Int32");
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v->bits));
    }

    DataMainTable::Entry Pair(const Value& element) const {
        if (element.kind != Value::Kind::Ref) NotATable("a pair is not an object");
        const Obj& pair = Object(element.ref, "a pair");
        RequireClass(pair, "a pair", [](const ClassMeta& m) {
            return !m.library && IsGeneric(m.name, kKeyValuePair, {kKeyType, kStType});
        });
        OnlyMembers(pair, {"key", "value"});

        const Value* key = Member(pair, "key", true);
        if (key->kind != Value::Kind::Ref) NotATable("a key is not an object");
        const Obj& keyObj = Object(key->ref, "a key");
        RequireClass(keyObj, "a key", [](const ClassMeta& m) {
            return m.library && IsOurAssembly(*m.library) && m.name == kKeyType;
        });
        OnlyMembers(keyObj, {"value__"});
        // The number is not compared with the built-in keys here, so a key unknown to them is
        // still kept in the table.
        const auto k = static_cast<DataMainPeremen>(Int32(Member(keyObj, "value__", true), "a key"));

        const Value* value = Member(pair, "value", true);
        // A null in place of the whole value object is read as a default DataMainST, which is
        // different from an object whose v member is null.
        if (value->kind == Value::Kind::Null) return {k, DataMainST{}};
        if (value->kind != Value::Kind::Ref) NotATable("a value is not an object");
        const Obj& st = Object(value->ref, "a value");
        RequireClass(st, "a value", [](const ClassMeta& m) {
            return m.library && IsOurAssembly(*m.library) && m.name == kStType;
        });
        OnlyMembers(st, {"v", "s"});
        const Value* s = Member(st, "s", true);
        if (s->kind != Value::Kind::Primitive || s->primitive != pt::UInt16) NotATable("a check code is not a UInt16");
        // The check code is only carried over; it is not compared with the value at this point.
        return {k, DataMainST{Boxed(*Member(st, "v", true)), static_cast<std::uint16_t>(s->bits)}};
    }

    // Maps a stored value to one of the four supported types, with null meaning that nothing is
    // stored. The float is rebuilt from its bit pattern, so it comes back exactly as written, and
    // a non-zero Boolean byte reads as true.
    std::optional<DataMainValue> Boxed(const Value& v) const {
        switch (v.kind) {
        case Value::Kind::Null: return std::nullopt;
        case Value::Kind::Primitive:
            switch (v.primitive) {
            case pt::Int32: return DataMainValue{static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits))};
            case pt::Boolean: return DataMainValue{v.bits != 0};
            case pt::Single: return DataMainValue{std::bit_cast<float>(static_cast<std::uint32_t>(v.bits))};
            default: NotATable("a stored value of another primitive type");
            }
        case Value::Kind::Ref: {
            const Obj& o = Object(v.ref, "a stored value");
            if (o.kind != Obj::Kind::String) NotATable("a stored value is neither primitive nor text");
            return DataMainValue{o.text};
        }
        }
        NotATable("bad stored value");
    }

    const Parser& p_;
};

} // namespace

// Produces the whole stream in one pass, using fixed ids for the outer objects: 1 for the
// dictionary, 2 for the comparer, 3 for the pair array. The reader refuses repeated keys and more
// pairs than HashSize, so the table must already satisfy both for its bytes to load again.
std::vector<std::uint8_t> WriteDataMainNrbf(const DataMainTable& table) {
    const std::string key = Qualified(kKeyType), st = Qualified(kStType);
    const std::string dictionary = std::string(kDictionary) + "[[" + key + "],[" + st + "]]";
    const std::string comparer = std::string(kEnumComparer) + "[[" + key + "]]";
    const std::string pair = std::string(kKeyValuePair) + "[[" + key + "],[" + st + "]]";
    // The serialiser writes the pair array only once the table has buckets.
    const bool hasPairs = table.HashSize() > 0;

    Out out;
    out.U8(rt::Header);
    out.I32(1);  // root id
    out.I32(-1); // header id
    // Major version 1 and minor version 0, the only pair Parser::Run accepts.
    out.I32(1);
    out.I32(0);

    out.U8(rt::SystemClassWithMembersAndTypes);
    out.I32(1);
    out.Str(dictionary);
    out.I32(hasPairs ? 4 : 3);
    for (const char* name : {"Version", "Comparer", "HashSize", "KeyValuePairs"})
        if (hasPairs || std::string_view(name) != "KeyValuePairs") out.Str(name);
    // All type bytes come first, then their extra data in the same member order, then the values.
    // ReadClass depends on this layout.
    out.U8(bt::Primitive);
    out.U8(bt::SystemClass);
    out.U8(bt::Primitive);
    if (hasPairs) out.U8(bt::SystemClass);
    out.U8(pt::Int32);
    out.Str(comparer);
    out.U8(pt::Int32);
    if (hasPairs) out.Str(pair + "[]");
    out.I32(table.Version());
    // Points ahead to the comparer, which is written after this record ends.
    out.U8(rt::MemberReference);
    out.I32(2);
    out.I32(table.HashSize());
    if (hasPairs) {
        out.U8(rt::MemberReference);
        out.I32(3);
    }

    out.U8(rt::SystemClassWithMembersAndTypes);
    out.I32(2);
    out.Str(comparer);
    // The comparer has no members, so its record ends with this count.
    out.I32(0);

    if (hasPairs) {
        const auto& entries = table.Entries();
        out.U8(rt::BinaryArray);
        out.I32(3);
        out.U8(0); // single-dimensional
        out.I32(1);
        out.I32(static_cast<std::int32_t>(entries.size()));
        out.U8(bt::SystemClass);
        out.Str(pair);

        // Ids come from one counter; objects written inline as values take their id negated.
        std::int32_t nextId = 4;
        // These constants must agree with the counter. From 4, the first entry takes 4 for the
        // pair, 5 for the library, 6 for the key and 7 for the value, leaving nextId at 8. If that
        // value is text the string becomes 8 and the second pair -9; otherwise the second pair is
        // -8.
        constexpr std::int32_t library = 5, pairMeta = -4, keyMeta = -6, stMeta = -7;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& [k, value] = entries[i];
            // The first entry carries the library and the three class layouts in full. Later
            // entries refer back to them by id, so this branch has to run before the other.
            if (i == 0) {
                ++nextId; // pair
                out.U8(rt::BinaryLibrary);
                out.I32(library);
                out.Str(kDataMainAssembly);
                ++nextId; // library
                out.U8(rt::SystemClassWithMembersAndTypes);
                out.I32(pairMeta);
                out.Str(pair);
                out.I32(2);
                out.Str("key");
                out.Str("value");
                out.U8(bt::Class);
                out.U8(bt::Class);
                out.Str(kKeyType);
                out.I32(library);
                out.Str(kStType);
                out.I32(library);

                out.U8(rt::ClassWithMembersAndTypes);
                out.I32(keyMeta);
                ++nextId;
                out.Str(kKeyType);
                out.I32(1);
                out.Str("value__");
                out.U8(bt::Primitive);
                out.U8(pt::Int32);
                out.I32(library);
                out.I32(static_cast<std::int32_t>(k));

                out.U8(rt::ClassWithMembersAndTypes);
                out.I32(stMeta);
                ++nextId;
                out.Str(kStType);
                out.I32(2);
                out.Str("v");
                out.Str("s");
                out.U8(bt::Object);
                out.U8(bt::Primitive);
                out.U8(pt::UInt16);
                out.I32(library);
            } else {
                // Short form: a new id, the id of the record holding the layout, then the member
                // values. The key's number follows directly because its layout already declares an
                // Int32.
                out.U8(rt::ClassWithId);
                out.I32(-nextId++);
                out.I32(pairMeta);
                out.U8(rt::ClassWithId);
                out.I32(-nextId++);
                out.I32(keyMeta);
                out.I32(static_cast<std::int32_t>(k));
                out.U8(rt::ClassWithId);
                out.I32(-nextId++);
                out.I32(stMeta);
            }
            if (!value.v) {
                out.U8(rt::ObjectNull);
            } else {
                // The v member is declared as a plain object, so a number or Boolean needs a
                // record byte and a type byte in front of it. The check code, declared as UInt16,
                // is written bare.
                struct Boxed {
                    Out& out;
                    std::int32_t& nextId;
                    void operator()(std::int32_t v) const {
                        out.U8(rt::MemberPrimitiveTyped);
                        out.U8(pt::Int32);
                        out.I32(v);
                    }
                    void operator()(bool v) const {
                        out.U8(rt::MemberPrimitiveTyped);
                        out.U8(pt::Boolean);
                        out.U8(v ? 1 : 0);
                    }
                    void operator()(float v) const {
                        out.U8(rt::MemberPrimitiveTyped);
                        out.U8(pt::Single);
                        out.F32(v);
                    }
                    void operator()(const std::string& v) const {
                        out.U8(rt::ObjectString);
                        // Text is an object of its own and uses up an id, so the ids of later
                        // entries depend on which values before them are strings.
                        out.I32(nextId++);
                        out.Str(v);
                    }
                };
                std::visit(Boxed{out, nextId}, *value.v);
            }
            // Comes after v because members are written in their declared order, v then s.
            out.U16(value.s);
        }
    }
    out.U8(rt::MessageEnd);
    // The explicit move is needed because bytes is a member of a local object, and returning it by
    // name would copy the buffer.
    return std::move(out.bytes);
}

// Malformed input ends in an empty table and a reason: for no bytes at all it is "not a table:
// truncated (at byte 0)". Faults in the object graph carry no byte position. Only ParseError is
// caught, so running out of memory still propagates.
DataMainNrbfResult ReadDataMainNrbf(std::span<const std::uint8_t> bytes) {
    try {
        Parser parser(bytes);
        parser.Run();
        return {TableReader(parser).Read(), {}};
    } catch (const ParseError& e) {
        std::string why = "not a table: " + e.what;
        if (e.at != std::string::npos) why += " (at byte " + std::to_string(e.at) + ")";
        return {std::nullopt, std::move(why)};
    }
}

} // namespace Groundwork
