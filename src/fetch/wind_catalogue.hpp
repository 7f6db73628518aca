#pragma once
// The message catalogue and the model records as the wind store reads them.
#include "fetch/catalogue.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "wind/message_catalogue.hpp"

namespace mrv::fetch {

// A model record's facts for loading its runs: its id, its first product, its lead hours.
wind::WindModel wind_model(const Model& model);

// Over one connection used by one thread, or over a shared one, each call then holding
// "catalogue lock" for its length.
class WindCatalogue final : public wind::MessageCatalogue {
public:
    explicit WindCatalogue(Catalogue& catalogue) : plain_(&catalogue) {}
    explicit WindCatalogue(SharedCatalogue& catalogue) : shared_(&catalogue) {}

    Result<std::optional<wind::MessageFile>> lookup(std::string_view model, std::string_view product,
                                                    wind::UtcTime cycle, std::uint32_t lead, std::string_view variable,
                                                    std::string_view level) override;
    Result<std::vector<wind::CataloguedLead>> leads(std::string_view model, std::string_view product,
                                                    wind::UtcTime cycle) override;
    Result<std::vector<wind::InventoryRow>> inventory(std::string_view model, std::string_view product) override;
    bool known_variable(std::string_view name, std::string_view level) const override;
    wind::WindModel gfs() const override;

private:
    template <class Use>
    auto use(Use&& f) {
        if (shared_) return shared_->with(f);
        return f(*plain_);
    }

    Catalogue* plain_ = nullptr;
    SharedCatalogue* shared_ = nullptr;
};

}  // namespace mrv::fetch
