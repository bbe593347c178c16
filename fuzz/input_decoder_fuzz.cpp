// The terminal key decoder over any bytes, consumed the way the terminal host
// consumes them. The first byte says after which event the Esc timeout runs
// out; every step must take bytes from the input, stay inside it, and once
// timed out never wait for more, or the host would hold keys for ever.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/input_decoder.h"

using pc::term::DecodeInput;
using pc::term::DecodeStatus;
using pc::term::InputType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t timeoutAfter = data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t events = 0; !bytes.empty(); ++events) {
        const bool timedOut = events >= timeoutAfter;
        const auto result = DecodeInput(bytes, timedOut);
        if (result.status == DecodeStatus::NeedMore) {
            if (timedOut) std::abort();
            // The host waits; past the timeout it asks again.
            const auto late = DecodeInput(bytes, true);
            if (late.status == DecodeStatus::NeedMore) std::abort();
            continue;
        }
        if (result.length == 0 || result.length > bytes.size()) std::abort();
        if (result.status == DecodeStatus::Accepted && result.event.type == InputType::Reply) {
            const std::string_view reply = result.event.reply;
            if (reply.data() < bytes.data() ||
                reply.data() + reply.size() > bytes.data() + bytes.size())
                std::abort();
        }
        bytes.remove_prefix(result.length);
    }
    return 0;
}
