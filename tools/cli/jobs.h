// Running the items of a batch (images of a list, pages) in worker
// processes, with the output in input order.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "command_line.h"

inline constexpr OptionSpec kJobsOption{"jobs", true};

// --jobs N (at least 1); default: the cores this process may run on.
int ParseJobs(const ParsedArguments& arguments);

// The help line of --jobs.
std::string JobsOptionHelp();

// The work of one item: appends what it prints on standard output to out.
// An error it throws (an InputError or another std::runtime_error, whose
// message names the file) fails that item after the output it made so far;
// the other items still run.
using Job = std::function<void(size_t index, std::string& out)>;

// Runs job(0) .. job(count - 1) in `workers` processes forked from this one,
// so that they share what it has loaded (the model), each taking the next
// item as soon as it is free. Prints each item's text on standard output
// and its error on standard error in input order, each as soon as every
// item before it is done. With one worker, or one item, the jobs run in
// this process. An item whose worker dies fails, named by nameOf, and a new
// worker goes on. finish, when given, rewrites each item's output in this
// process, in input order, just before it is printed (for what depends on
// the items before it). watch, when given, is called in this process just
// before each item's output is printed (printed false) and just after
// (true), in input order. Returns false when any item failed.
using Finish = std::function<void(std::string& out)>;
using Watch = std::function<void(size_t index, bool printed)>;
bool RunJobs(size_t count, int workers, const Job& job, const std::function<std::string(size_t)>& nameOf,
             const Finish& finish = {}, const Watch& watch = {});
