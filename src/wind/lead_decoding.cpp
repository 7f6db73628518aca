#include "wind/lead_decoding.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/allocator.hpp"
#include "base/fatal.hpp"
#include "grib/decode.hpp"
#include "grib/reused_buffers.hpp"
#include "wind/lead_fields.hpp"

#ifdef __linux__
#include <sched.h>
#endif

namespace mrv::wind {
namespace {

// The first failures of one chunk: a decoding failure ends the chunk, a failure of `take`
// only stops further handing over (a later decoding failure still counts first).
struct ChunkOutcome {
    std::optional<Error> decode_error;
    std::optional<Error> take_error;
};

Result<grib::GribField> decode_one(const std::filesystem::path& path, std::uint32_t lead, const char* name,
                                   grib::ReusedBuffers& buffers) {
    auto f = grib::decode_file(path, &buffers);
    if (!f) return fail(std::move(f.error()).context(fmt::format("lead {} {}", lead, name)));
    return f;
}

Result<LeadFields> decode_lead(const LeadMessages& m, grib::ReusedBuffers& buffers) {
    auto u = decode_one(m.u_path, m.lead, "UGRD", buffers);
    if (!u) return fail(std::move(u.error()));
    auto v = decode_one(m.v_path, m.lead, "VGRD", buffers);
    if (!v) return fail(std::move(v.error()));
    LeadFields fields{std::move(*u), std::move(*v), std::nullopt};
    if (m.msl_path) {
        auto p = decode_one(*m.msl_path, m.lead, "PRMSL", buffers);
        if (!p) return fail(std::move(p.error()));
        fields.msl = std::move(*p);
    }
    return fields;
}

void decode_chunk(std::span<const LeadMessages> chunk, std::size_t first, const TakeLead& take, ChunkOutcome& out) {
    // A run's messages are all of about one size: one message buffer and one list of the
    // decoder's values, grown to the largest, serve them all.
    grib::ReusedBuffers buffers;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        auto fields = decode_lead(chunk[i], buffers);
        if (!fields) {
            out.decode_error = std::move(fields.error());
            return;
        }
        if (out.take_error) continue;
        if (auto r = take(first + i, std::move(*fields)); !r) out.take_error = std::move(r.error());
    }
}

}  // namespace

unsigned processor_count() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (int n = CPU_COUNT(&set); n > 0) return unsigned(n);
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

std::size_t decoder_threads(std::size_t messages, unsigned processors) {
    const std::size_t available = processors == 0 ? 4 : processors;
    return std::max<std::size_t>(1, std::min(messages, available));
}

std::size_t chunk_size(std::size_t messages, std::size_t threads) {
    if (threads == 0) return std::max<std::size_t>(1, messages);
    return std::max<std::size_t>(1, (messages + threads - 1) / threads);
}

Result<std::size_t> decode_leads(std::span<const LeadMessages> messages, const TakeLead& take) {
    const std::size_t threads = decoder_threads(messages.size(), processor_count());
    const std::size_t chunk = chunk_size(messages.size(), threads);
    const std::size_t chunks = (messages.size() + chunk - 1) / chunk;
    std::vector<ChunkOutcome> outcomes(chunks);
    // The decoders share ecCodes' default context: made here, before any of them runs.
    grib::prepare_eccodes();
    {
        std::vector<std::jthread> workers;
        workers.reserve(chunks);
        for (std::size_t c = 0; c < chunks; ++c) {
            const std::size_t first = c * chunk;
            auto part = messages.subspan(first, std::min(chunk, messages.size() - first));
            try {
                workers.emplace_back([part, first, &take, &out = outcomes[c]] {
                    try {
                        decode_chunk(part, first, take, out);
                    } catch (...) {
                        fatal("decoder thread panicked");
                    }
                });
            } catch (const std::system_error& e) {
                fatal(fmt::format("could not start a decoder thread: {}", e.what()));
            }
        }
    }  // every worker has ended here
    // The decoders' buffers, kept in the heaps while the messages came, go back to the system.
    release_free_memory();
    for (ChunkOutcome& o : outcomes) {
        if (o.decode_error) return fail(std::move(*o.decode_error));
    }
    for (ChunkOutcome& o : outcomes) {
        if (o.take_error) return fail(std::move(*o.take_error));
    }
    return threads;
}

Result<DecodedLeads> decode_messages(std::span<const LeadMessages> messages) {
    DecodedLeads out;
    out.fields.resize(messages.size());
    auto threads = decode_leads(messages, [&](std::size_t i, LeadFields f) -> Result<void> {
        out.fields[i] = std::move(f);
        return {};
    });
    if (!threads) return fail(std::move(threads.error()));
    out.threads = *threads;
    return out;
}

}  // namespace mrv::wind
