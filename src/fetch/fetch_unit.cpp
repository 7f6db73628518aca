/*
 * Downloads the messages of one unit, checks each body and writes it into the archive, giving one
 * recorded outcome per variable. A unit whose key has an inventory address reads that inventory
 * first and asks for byte ranges of one file; any other unit asks for a whole file per variable.
 * Both ways end in the same check and store, which yields a row for the catalogue but does not
 * insert it. A problem with one message is recorded and the loop goes on, while an inventory that
 * is missing or unreadable ends the unit.
 */
#include "fetch/fetch_unit.hpp"

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fetch/archive.hpp"
#include "fetch/bzip2_body.hpp"
#include "fetch/grib_check.hpp"
#include "fetch/inventory.hpp"
#include "fetch/message_check.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::fetch {
namespace {

void log_unit_done(const FileKey& key, const UnitOutcome& outcome) {
    logger("mrv_fetch::fetch")
        ->debug("unit done key={} fetched={} failed={} not_published={}", file_key_text(key), outcome.fetched.size(),
                outcome.failed.size(), outcome.not_published.size());
}

// The inventory in the model's form: NOAA text or ECMWF JSON lines.
Result<Inventory> parse_inventory(InventoryKind kind, std::string_view text) {
    // The two parsers return different result types; this generic step folds either into the one
    // Inventory variant and passes an error through.
    const auto whole = [](auto parsed) -> Result<Inventory> {
        if (!parsed) return fail(std::move(parsed.error()));
        return Inventory(std::move(*parsed));
    };
    return kind == InventoryKind::idx ? whole(parse_idx(text)) : whole(parse_index(text));
}

// Checks a body and stores it; the result of one message.
Task<MessageResult> check_and_store(const std::filesystem::path& data_dir, const FileKey& key, const Variable& v,
                                    std::vector<std::uint8_t> body, Mirror mirror, std::uint64_t offset,
                                    std::uint32_t msg_num) {
    // Puts the key, variable and mirror in front of a check's error, so the recorded failure tells
    // which mirror served the bad body.
    const auto refused = [&](Error e) {
        return MessageResult(
            std::move(e).context(fmt::format("{} {} from {}", file_key_text(key), v.grib_name, mirror.name)));
    };
    if (auto checked = check_grib_message(body); !checked) co_return refused(std::move(checked.error()));
    // A message that is not the one asked for is never catalogued: a run load would stumble on
    // it every time, and the catalogue would keep it from being fetched again.
    if (auto header = check_message_header(body, v, key.cycle, key.lead); !header) {
        co_return refused(std::move(header.error()));
    }
    // The body is moved away here, so both checks must come before this line.
    auto row = co_await store_message(data_dir, key, v, std::move(body), mirror, offset, msg_num);
    if (!row) co_return MessageResult(std::move(row.error()));
    co_return MessageResult(MessageStored{std::move(*row)});
}

// The check and store of a unit's last body, running while its next body downloads, so that a
// unit keeps its connection busy while the archive is written. Outcomes are still recorded in
// the order of the unit's variables: each is settled before the next outcome is recorded.
class StoreInFlight {
public:
    // Keeps only the variable's address, so the variable must outlive the store. One address
    // serves the whole group: settle the previous store before starting another, or its result
    // would be recorded under the wrong variable.
    void start(Task<MessageResult> store, const Variable& variable) {
        variable_ = &variable;
        stores_.start(std::move(store));
    }
    // A store that has ended but is not yet recorded still counts as busy; otherwise its outcome
    // could be passed over.
    bool busy() const { return stores_.running() > 0 || stores_.has_finished(); }
    auto finished() { return stores_.next(); }
    void record_into(UnitOutcome& outcome) {
        for (MessageResult& result : stores_.take_finished()) record_outcome(std::move(result), *variable_, outcome);
    }

private:
    const Variable* variable_ = nullptr;
    TaskGroup<MessageResult> stores_;
};

// Waits for the store in flight, if any, and records its outcome.
Task<bool> settle(StoreInFlight& store, UnitOutcome& outcome) {
    if (store.busy()) {
        co_await store.finished();
        store.record_into(outcome);
    }
    co_return true;
}

Task<UnitResult> fetch_with_inventory(const FetchClient& client, const std::filesystem::path& data_dir,
                                      const Unit& unit, std::string inventory_path) {
    const FileKey& key = unit.key;
    auto text = co_await fetch_text_from_mirrors(client, inventory_path);
    if (!text) co_return UnitResult(std::move(text.error()));
    // With no inventory there are no ranges to ask for, so the whole unit counts as absent.
    if (std::holds_alternative<Absent>(*text)) co_return UnitResult(Absent{inventory_path});
    GotText& got = std::get<GotText>(*text);

    auto inventory = parse_inventory(key.model->inventory, got.text);
    if (!inventory) {
        co_return UnitResult(
            std::move(inventory.error())
                .context(fmt::format("reading the inventory of {} from {}", file_key_text(key), got.mirror.name)));
    }

    const auto name = inventory_file_name(key);
    std::filesystem::path inventory_file = archive_path(data_dir, key) / *name;
    std::vector<std::uint8_t> inventory_bytes(got.text.begin(), got.text.end());
    // The inventory is written while the first messages download; its outcome is only logged.
    TaskGroup<Result<void>> inventory_write;
    // The path and bytes are moved in, so the write does not depend on this function's locals.
    inventory_write.start(write_archive_file_async(std::move(inventory_file), std::move(inventory_bytes)));

    const std::string file = key.model->file_path(key, "");
    UnitOutcome outcome;
    // Declared after what its store references, so that it goes first.
    StoreInFlight store;
    // After a stalled transfer the unit's other messages are not asked of that mirror again.
    std::optional<Error> stall;
    for (const Variable& v : unit.variables) {
        if (stall) {
            // Even without a new download, the earlier store is recorded first, which keeps the
            // outcomes in variable order.
            co_await settle(store, outcome);
            record_outcome(*stall, v, outcome);
            continue;
        }
        auto range = locate_message(*inventory, key, v.key);
        if (!range) {
            co_await settle(store, outcome);
            record_outcome(std::move(range.error()), v, outcome);
            continue;
        }
        auto fetched = co_await fetch_from_mirrors(client, file, *range);
        // Settled only after the download, so the previous store and this transfer overlap. It
        // also comes before any outcome of this variable, and leaves the store free for the start
        // below.
        co_await settle(store, outcome);
        if (!fetched) {
            // Copied here because the next line moves the error away.
            if (stalled(fetched.error())) stall = fetched.error();
            record_outcome(std::move(fetched.error()), v, outcome);
            continue;
        }
        if (auto* absent = std::get_if<Absent>(&*fetched)) {
            record_outcome(MessageAbsent{absent->what}, v, outcome);
            continue;
        }
        Got& body = std::get<Got>(*fetched);
        if (range->last) {
            // Both ends of a range are included: 100 to 299 is 299 - 100 + 1 = 200 bytes. A range
            // with no last byte has no length to compare.
            const std::uint64_t expected = *range->last - range->first + 1;
            if (body.body.size() != expected) {
                record_outcome(Error::format("{} returned {} bytes for {} {}, expected {}", body.mirror.name,
                                             body.body.size(), file, range_header(*range), expected),
                               v, outcome);
                continue;
            }
        }
        // The task borrows data_dir, key and v by reference, so it must be settled before this
        // function returns. Its outcome is recorded in the next round, or after the loop for the
        // last variable.
        store.start(check_and_store(data_dir, key, v, std::move(body.body), std::move(body.mirror), range->first,
                                    range->msg_num),
                    v);
    }
    co_await settle(store, outcome);
    // A write still running is awaited before the unit ends; one that has already finished is
    // simply collected below.
    if (inventory_write.running() > 0) co_await inventory_write.next();
    for (const Result<void>& kept : inventory_write.take_finished()) {
        if (!kept) {
            logger("mrv_fetch::fetch")
                ->warn("could not store the inventory key={} error={}", file_key_text(key), kept.error().chain());
        }
    }
    log_unit_done(key, outcome);
    co_return UnitResult(std::move(outcome));
}

// Handles one variable at a time, waiting for each store before the next download, so outcomes
// fall in variable order without a store in flight.
Task<UnitResult> fetch_per_field(const FetchClient& client, const std::filesystem::path& data_dir, const Unit& unit) {
    const FileKey& key = unit.key;
    UnitOutcome outcome;
    std::optional<Error> stall;
    for (const Variable& v : unit.variables) {
        if (stall) {
            record_outcome(*stall, v, outcome);
            continue;
        }
        // A variable the model does not carry is recorded as failed without a request being made.
        const ModelVariable* mv = model_variable(*key.model, v.key);
        if (!mv) {
            record_outcome(Error::format("{} has no {}", key.model->id, v.key), v, outcome);
            continue;
        }
        std::string file = key.model->file_path(key, mv->name);
        auto fetched = co_await fetch_from_mirrors(client, std::move(file), WholeFile{});
        if (!fetched) {
            if (stalled(fetched.error())) stall = fetched.error();
            record_outcome(std::move(fetched.error()), v, outcome);
            continue;
        }
        if (auto* absent = std::get_if<Absent>(&*fetched)) {
            record_outcome(MessageAbsent{absent->what}, v, outcome);
            continue;
        }
        Got& got = std::get<Got>(*fetched);
        std::vector<std::uint8_t> body = std::move(got.body);
        // Unpacked before the check, so the GRIB checks and the stored size both concern the plain
        // bytes.
        if (key.model->bzip2) {
            auto plain = bunzip2(body);
            if (!plain) {
                record_outcome(std::move(plain.error())
                                   .context(fmt::format("{} {} from {}: not bzip2", file_key_text(key), mv->name,
                                                        got.mirror.name)),
                               v, outcome);
                continue;
            }
            body = std::move(*plain);
        }
        // Each file is taken as one message, hence offset 0 and message number 1.
        MessageResult stored = co_await check_and_store(data_dir, key, v, std::move(body), got.mirror, 0, 1);
        record_outcome(std::move(stored), v, outcome);
    }
    // Nothing fetched and nothing failed means no file was published, so the unit is reported
    // absent as a whole. A single failure is enough to return the outcome instead.
    if (outcome.fetched.empty() && outcome.failed.empty()) co_return UnitResult(Absent{file_key_text(key)});
    log_unit_done(key, outcome);
    co_return UnitResult(std::move(outcome));
}

}  // namespace

// Takes both arguments by value, so the coroutine owns them while the caller goes on.
Task<Result<void>> write_archive_file_async(std::filesystem::path path, std::vector<std::uint8_t> bytes) {
    // Named before the co_await: GCC 12 destroys some temporaries of a co_await expression twice.
    std::function<Result<void>()> work = [path = std::move(path), bytes = std::move(bytes)] {
        return write_archive_file(path, bytes);
    };
    // The calling coroutine is suspended while the worker writes, leaving the loop free for other
    // transfers.
    auto awaiter = TransferLoop::current().blocking<Result<void>>(std::move(work));
    Result<void> written = co_await awaiter;
    co_return written;
}

Task<Result<MessageRow>> store_message(std::filesystem::path data_dir, FileKey key, Variable variable,
                                       std::vector<std::uint8_t> bytes, Mirror mirror, std::uint64_t offset,
                                       std::uint32_t msg_num) {
    const std::filesystem::path path = archive_path(data_dir, key) / fmt::format("{}.grb2", variable.alias);
    // Read before the bytes are moved into the write below.
    const std::uint64_t length = bytes.size();
    auto written = co_await write_archive_file_async(path, std::move(bytes));
    // The row is built only after the write succeeded, so no row is returned for a file that could
    // not be written.
    if (!written) co_return fail(std::move(written.error()));
    MessageRow row;
    row.model = std::string(key.model->id);
    row.product = key.product;
    row.cycle = key.cycle;
    row.lead_h = key.lead;
    row.variable = std::string(variable.grib_name);
    row.level = std::string(variable.level);
    // Relative to the data directory, as the catalogue keeps it.
    row.path = relative_path_text(data_dir, path);
    row.bytes = length;
    row.source = mirror.name;
    row.msg_num = msg_num;
    row.offset = offset;
    // Rounded down to the whole seconds the row holds: 12:00:00.9 becomes 12:00:00.
    row.fetched_at = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    co_return row;
}

// The directory and unit are held by value because the functions below borrow them across their
// waits. The client is only referenced and must outlive the task.
Task<UnitResult> fetch_unit(const FetchClient& client, std::filesystem::path data_dir, Unit unit) {
    if (auto inventory = inventory_url(unit.key)) {
        UnitResult result = co_await fetch_with_inventory(client, data_dir, unit, std::move(*inventory));
        co_return result;
    }
    UnitResult result = co_await fetch_per_field(client, data_dir, unit);
    co_return result;
}

}  // namespace mrv::fetch
