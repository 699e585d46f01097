// The C++ exception runtime for WebAssembly's exception handling, which the
// WASI C++ library lacks (it is built without exceptions): enough for the
// viewer's page writer and reader, which throw and catch their own exception
// types by their exact type, run once at build time under node. Compiled with -fwasm-exceptions, a throw becomes the
// wasm `throw` of the C++ tag carrying a Header*; a catch calls
// _Unwind_CallPersonality, which looks the landing pad up in the function's
// exception table (the Itanium LSDA, its call sites indexed by landing pad)
// and leaves in __wasm_lpad_context.selector the index of the catch clause
// that takes the exception, or 0 to let it go on up.
//
// What it leaves out: catching by a base class (only the exact type, or
// catch (...), takes an exception), the filters of throw() lists, and threads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace {

// Before each thrown object.
struct Header {
  const std::type_info* type;
  void* (*destroy)(void*);  // WebAssembly's destructors return this
  int handlers;             // catch clauses in which it is being handled
  Header* next;             // the exception caught before it, while this one is
};

Header* caught = nullptr;  // the innermost exception being handled

Header* headerOf(void* object) { return static_cast<Header*>(object) - 1; }

std::uint64_t readUleb128(const std::uint8_t*& p) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (;;) {
    const std::uint8_t byte = *p++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    shift += 7;
    if ((byte & 0x80) == 0) return value;
  }
}

std::int64_t readSleb128(const std::uint8_t*& p) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  std::uint8_t byte;
  do {
    byte = *p++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    shift += 7;
  } while (byte & 0x80);
  if (shift < 64 && (byte & 0x40)) value |= ~std::uint64_t{0} << shift;
  return static_cast<std::int64_t>(value);
}

constexpr int kHandlerFound = 6;    // _URC_HANDLER_FOUND
constexpr int kContinueUnwind = 8;  // _URC_CONTINUE_UNWIND
constexpr std::uint8_t kOmitted = 0xff;  // DW_EH_PE_omit

}  // namespace

extern "C" {

// Where the compiled catch sites tell the personality which landing pad and
// table they are, and read back its answer.
struct LandingPadContext {
  std::uint32_t lpadIndex;
  const std::uint8_t* lsda;
  std::uint32_t selector;
};
LandingPadContext __wasm_lpad_context;

void* __cxa_allocate_exception(std::size_t size) noexcept {
  void* block = std::malloc(sizeof(Header) + size);
  if (block == nullptr) std::abort();
  std::memset(block, 0, sizeof(Header));
  return static_cast<Header*>(block) + 1;
}

void __cxa_free_exception(void* object) noexcept { std::free(headerOf(object)); }

[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void* (*destroy)(void*)) {
  Header* header = headerOf(object);
  header->type = type;
  header->destroy = destroy;
  __builtin_wasm_throw(0, header);
}

int _Unwind_CallPersonality(void* exception) {
  const Header* header = static_cast<const Header*>(exception);
  LandingPadContext& context = __wasm_lpad_context;
  context.selector = 0;
  const std::uint8_t* p = context.lsda;
  if (p == nullptr) return kContinueUnwind;
  if (*p++ != kOmitted) std::abort();  // landing pads are indexes, never addresses
  const std::uint8_t typeEncoding = *p++;
  const std::uint8_t* types = nullptr;  // the type table ends here; entries count back from it
  if (typeEncoding != kOmitted) {
    const std::uint64_t offset = readUleb128(p);
    types = p + offset;
  }
  ++p;  // the call sites' encoding: always ULEB128 here
  const std::uint64_t callSitesLength = readUleb128(p);
  const std::uint8_t* const actions = p + callSitesLength;
  for (std::uint32_t pad = 0; p < actions; ++pad) {
    readUleb128(p);  // the landing pad, which is pad
    const std::uint64_t action = readUleb128(p);
    if (pad != context.lpadIndex) continue;
    if (action == 0) return kContinueUnwind;  // a cleanup only
    const std::uint8_t* record = actions + (action - 1);
    for (;;) {
      const std::int64_t typeIndex = readSleb128(record);
      if (typeIndex > 0) {
        const std::type_info* wanted;
        std::memcpy(&wanted, types - typeIndex * static_cast<std::int64_t>(sizeof wanted), sizeof wanted);
        if (wanted == nullptr || *wanted == *header->type) {
          context.selector = static_cast<std::uint32_t>(typeIndex);
          return kHandlerFound;
        }
      }
      const std::uint8_t* here = record;
      const std::int64_t next = readSleb128(record);
      if (next == 0) return kContinueUnwind;
      record = here + next;
    }
  }
  return kContinueUnwind;
}

void* __cxa_begin_catch(void* exception) noexcept {
  Header* header = static_cast<Header*>(exception);
  if (header->handlers++ == 0) {
    header->next = caught;
    caught = header;
  }
  return header + 1;
}

void __cxa_end_catch() noexcept {
  Header* header = caught;
  if (--header->handlers > 0) return;
  caught = header->next;
  if (header->destroy != nullptr) header->destroy(header + 1);
  std::free(header);
}

void* __cxa_get_exception_ptr(void* exception) noexcept { return static_cast<Header*>(exception) + 1; }

[[noreturn]] void __cxa_rethrow() {
  Header* header = caught;
  --header->handlers;  // caught afresh wherever it lands
  caught = header->next;
  __builtin_wasm_throw(0, header);
}

}  // extern "C"
