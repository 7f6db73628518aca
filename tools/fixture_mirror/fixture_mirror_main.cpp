// mrv-fixture-mirror DIR --model M --cycle C --leads L [--grid 1|0.25]: writes a mirror tree in
// the model's layout under DIR.
#include <iostream>
#include <string>

#include "fetch/cycle.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/model.hpp"
#include "mirror_tree.hpp"

int main(int argc, char** argv) {
    using namespace mrv;
    if (argc < 2) {
        std::cerr << "usage: mrv-fixture-mirror DIR --model M --cycle C --leads L [--grid 1|0.25]\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::string model_id, cycle_text, leads_text, grid_text = "1";
    // Each option takes exactly one value, so the loop moves in pairs. Only --grid has a usable
    // default; the other texts start empty and go to the lookups below as they are.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--model") model_id = argv[i + 1];
        else if (flag == "--cycle") cycle_text = argv[i + 1];
        else if (flag == "--leads") leads_text = argv[i + 1];
        else if (flag == "--grid") grid_text = argv[i + 1];
        else {
            std::cerr << "mrv-fixture-mirror: unknown option " << flag << "\n";
            return 2;
        }
    }
    const fetch::Model* model = fetch::model_by_id(model_id);
    if (!model) {
        std::cerr << "mrv-fixture-mirror: unknown model " << model_id << "\n";
        return 2;
    }
    auto cycle = fetch::parse_cycle(cycle_text);
    auto leads = fetch::parse_leads(leads_text);
    // Both results are tested here because they are dereferenced further down without another
    // check. The grid is compared as text, so "1" and "0.25" pass while "1.0" is refused.
    if (!cycle || !leads || (grid_text != "1" && grid_text != "0.25")) {
        std::cerr << "mrv-fixture-mirror: bad --cycle, --leads or --grid\n";
        return 2;
    }
    const auto grid = fixture_mirror::global_grid(grid_text == "1" ? 1.0 : 0.25);
    // Bad arguments end with 2 and a failed write with 1, so a calling script can tell them apart.
    // Leads written before the failure stay on disk.
    if (auto written = fixture_mirror::write_mirror_tree(dir, *model, *cycle, *leads, grid); !written) {
        std::cerr << "mrv-fixture-mirror: " << written.error().chain() << "\n";
        return 1;
    }
    return 0;
}
