/*
 * Turns the parts found in several inputs into one total, or into a list of faults. The parts of
 * all inputs go into one flat list, the largest group agreeing on question and number of parts
 * becomes the set, and the list is then checked against it for foreign, repeated and missing
 * parts. Checking goes on after a fault, so that one call names them all, and adding starts only
 * when there are none. The lists in between hold pointers into the inputs and into each other, so
 * none of these may change while they are in use.
 */
#include "parts/part_set.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include "parts/decimal.h"

namespace chess {

namespace {

// A part as found in an input.
struct Found {
    // Both point into the caller's inputs, which must outlive this.
    const PartCount* part;
    const std::string* input;
};

// What is wrong with an input itself, whatever the others hold.
void fault_input(const PartsInput& input, std::vector<std::string>& faults) {
    const std::string& name = input.name;
    // An input that failed to read gets this one fault only; a result left at its defaults would
    // otherwise be told as empty too.
    if (input.failure) {
        faults.push_back(name + ": " + *input.failure);
        return;
    }
    const PartsRead& read = input.read;
    if (read.empty) {
        faults.push_back(name + ": empty, not the output of a part of a count");
        return;
    }
    if (read.unfinished == 1)
        faults.push_back(name + ": a run in it ends before its count (stopped, failed or cut short)");
    if (read.unfinished > 1)
        faults.push_back(name + ": " + std::to_string(read.unfinished) +
                         " runs in it end before their count (stopped, failed or cut short)");
    if (read.unnamed == 1) faults.push_back(name + ": a count in it names no part (counted without --part)");
    if (read.unnamed > 1)
        faults.push_back(name + ": " + std::to_string(read.unnamed) +
                         " counts in it name no part (counted without --part)");
    // Reached with bytes in the input but nothing recognised in them: no part, no start of a run
    // and no count.
    if (read.parts.empty() && read.unfinished == 0 && read.unnamed == 0 && !read.opened)
        faults.push_back(name + ": not the output of a part of a count");
}

// The question and the number of parts that most parts answer, among
// equals the one that got there first: the set the others are told against.
const PartLabel* set_of(const std::vector<Found>& found) {
    using Set = std::tuple<int, int, std::string_view, std::int32_t, bool>;
    // The keys view the figure names inside the labels instead of copying them, which holds
    // because the labels outlive the map.
    std::map<Set, std::size_t> votes;
    const PartLabel* best = nullptr;
    std::size_t best_votes = 0;
    for (const Found& part : found) {
        const PartLabel& label = part.part->label;
        const std::size_t now = ++votes[Set{label.count, label.size, label.figure, label.amount, label.unique}];
        // Strictly more, so a later tie does not displace the leader: for votes A, B, B, A the set
        // is B, which got to two first.
        if (now > best_votes) {
            best = &label;
            best_votes = now;
        }
    }
    return best;
}

// A part that answers another question, or of another number of parts.
std::optional<std::string> foreign(const Found& found, const PartLabel& set) {
    const PartLabel& label = found.part->label;
    const std::string part =
        *found.input + ": part " + std::to_string(label.index) + " of " + std::to_string(label.count);
    // The question is compared first, so a part that differs in both question and number of parts
    // gets one fault, not two.
    if (!label.same_question(set))
        return part + " counts " + question_of(label) + ", where the set counts " + question_of(set);
    if (label.count != set.count) return part + ", where the set is of " + std::to_string(set.count) + " parts";
    return std::nullopt;
}

// The parts of the set missing, a line for each run of them.
void fault_missing(const std::map<int, std::vector<const Found*>>& by_index, const PartLabel& set,
                   std::vector<std::string>& faults) {
    const std::string of = " of " + std::to_string(set.count);
    // With parts 1 and 4 of 7 present, `first` stops at 2 and `last` runs on to 3, giving "parts 2
    // and 3"; the next stop is 5, giving "parts 5 to 7".
    for (int first = 1; first <= set.count; ++first) {
        if (by_index.contains(first)) continue;
        int last = first;
        while (last < set.count && !by_index.contains(last + 1)) ++last;
        const char* const between = last == first + 1 ? " and " : " to ";
        faults.push_back(first == last
                             ? "part " + std::to_string(first) + of + " is missing"
                             : "parts " + std::to_string(first) + between + std::to_string(last) + of + " are missing");
        first = last;
    }
}

}  // namespace

PartsSum sum_parts(const std::vector<PartsInput>& inputs) {
    PartsSum sum;
    std::vector<Found> found;
    for (const PartsInput& input : inputs) {
        fault_input(input, sum.faults);
        // Parts are gathered even from an input with faults, so that they still vote and are not
        // reported as missing as well.
        for (const PartCount& part : input.read.parts) found.push_back({&part, &input.name});
    }
    const PartLabel* const set = set_of(found);
    // No part was found at all. The general message is added only where no input has already
    // explained why.
    if (set == nullptr) {
        if (sum.faults.empty()) sum.faults.emplace_back("no part of a count to add up");
        return sum;
    }
    // Ordered by index, so repeated parts are reported in ascending order. It points into `found`,
    // which is complete by now; growing it later could move its elements.
    std::map<int, std::vector<const Found*>> by_index;
    for (const Found& part : found) {
        if (auto fault = foreign(part, *set))
            sum.faults.push_back(std::move(*fault));
        else
            by_index[part.part->label.index].push_back(&part);
    }
    for (const auto& [index, copies] : by_index) {
        if (copies.size() == 1) continue;
        std::string where;
        for (const Found* copy : copies) where += (where.empty() ? "" : ", ") + *copy->input;
        sum.faults.push_back("part " + std::to_string(index) + " of " + std::to_string(set->count) + " is there " +
                             std::to_string(copies.size()) + " times: in " + where);
    }
    fault_missing(by_index, *set, sum.faults);
    // Past this point each index from 1 to the set's count has exactly one copy, so taking the
    // front one below leaves nothing out.
    if (!sum.faults.empty()) return sum;
    std::string total = "0";
    for (const auto& [index, copies] : by_index) total = sum_of_counts(total, copies.front()->part->placements);
    sum.placements = std::move(total);
    return sum;
}

}  // namespace chess
