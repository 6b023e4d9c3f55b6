//! Builds the C++ core (`src/**/*.cpp`) into a static library through the
//! `cc` crate and links it, with the platform's C++ standard library, into
//! the proc-macro crate. `cc` finds the compiler and its flags the way C and
//! C++ build scripts do: `CXX`, `CXXFLAGS` and `AR`, their per-target forms
//! (`CXX_<target>`, `HOST_CXX`, ...), `CRATE_CC_NO_DEFAULTS`, `CXXSTDLIB`
//! (empty links none), and MSVC where that is the toolchain.
//!
//! Sources compile in parallel, in bundles of several sources (one bundle
//! per compiler that cargo's -j lets run).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Stdio};
use std::thread;

const INSTALL_HINT: &str = "tavrin_derive needs a C++17 compiler: install g++ or clang \
                            (e.g. `apt-get install g++`) or MSVC's C++ build tools, or set CXX \
                            to one";

/// What `cc` reads (some only in recent versions), each watched also in its
/// per-target forms. Recent versions of `cc` print these themselves; older
/// ones do not.
const CC_VARS: [&str; 7] =
    ["CXX", "CXXFLAGS", "AR", "ARFLAGS", "CXXSTDLIB", "CRATE_CC_NO_DEFAULTS", "CROSS_COMPILE"];

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("src");

    println!("cargo:rerun-if-changed=build.rs");
    let target = env::var("TARGET").unwrap_or_default();
    let kind = if env::var("HOST").ok().as_deref() == Some(target.as_str()) { "HOST" } else { "TARGET" };
    for var in CC_VARS {
        println!("cargo:rerun-if-env-changed={var}");
        println!("cargo:rerun-if-env-changed={var}_{target}");
        println!("cargo:rerun-if-env-changed={var}_{}", target.replace('-', "_"));
        println!("cargo:rerun-if-env-changed={kind}_{var}");
    }

    let mut sources = Vec::new();
    let mut watched = Vec::new();
    collect(&src_dir, &mut sources, &mut watched);
    sort_paths(&mut sources);
    sort_paths(&mut watched);
    // The directories too, so that an added or removed file triggers a rebuild.
    for path in &watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    if sources.is_empty() {
        fail(&format!("tavrin_derive: no C++ sources found under {}", src_dir.display()));
    }

    let mut build = cc::Build::new();
    // No debug information and no warnings, whatever the profile: users build
    // the core once and never debug it; its own warnings are the CMake build's.
    build.cpp(true).include(&src_dir).debug(false).warnings(false);
    let compiler = build.try_get_compiler().unwrap_or_else(|e| fail(&format!("{INSTALL_HINT} ({e}).")));
    check_compiler(&compiler);
    if compiler.is_like_msvc() {
        // /O2, MSVC's "maximise speed" (its /O1 means smallest code); /EHsc,
        // C++ exceptions as the standard has them (the ABI entry catches).
        // Symbols are not exported from a DLL unless marked, so nothing
        // stands for -fvisibility=hidden.
        build.opt_level(2).flag("-std:c++17").flag("-EHsc");
    } else {
        // -Og: a quarter less to compile than -O1 (as little code, fewer
        // passes), for a core that takes about 12 µs rather than 9 to derive
        // a SEQUENCE, a cost no crate notices beside what rustc does with
        // the output. -pipe: the assembler reads the compiler's output as it
        // comes rather than from a file once the compiler is done.
        build.opt_level_str("g").flag("-std=c++17").flag("-fvisibility=hidden").flag("-pipe");
    }

    // Sources compile in bundles, one per compiler running at once: a bundle
    // is a file that includes several sources, so the standard headers and
    // the templates they share are compiled once per bundle rather than once
    // per source, which is most of what the core costs to build. A bundle
    // that does not compile as one (two sources defining one internal name)
    // falls back to its sources one by one.
    let obj_dir = out_dir.join("obj");
    // Afresh each time: every object is rebuilt anyway, and none of a
    // deleted source may linger.
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir)
        .unwrap_or_else(|e| fail(&format!("tavrin_derive: cannot create {}: {e}", obj_dir.display())));
    let bundles = bundle(&sources, threads().min(sources.len()), &src_dir);
    let mut units = Vec::new();
    for (k, members) in bundles.iter().enumerate() {
        let unity = obj_dir.join(format!("bundle-{k}.cpp"));
        let mut text = String::new();
        for m in members {
            text.push_str(&format!("#include \"{}\"\n", m.display()));
        }
        fs::write(&unity, &text)
            .unwrap_or_else(|e| fail(&format!("tavrin_derive: cannot write {}: {e}", unity.display())));
        units.push(Unit { obj: unity.with_extension("o"), src: unity });
    }
    let compiler = build.try_get_compiler().unwrap_or_else(|e| fail(&format!("{INSTALL_HINT} ({e}).")));
    let failed = compile_all(&compiler, &units);
    let mut singles = Vec::new();
    for (k, members) in bundles.into_iter().enumerate() {
        if !failed.iter().any(|f| f.0 == k) {
            build.object(&units[k].obj);
            continue;
        }
        for src in members {
            let rel = src.strip_prefix(&src_dir).unwrap_or(&src);
            // Flattened, so that two sources with one file name in different
            // folders get two objects.
            let mut stem = String::new();
            for c in rel.with_extension("").iter() {
                if !stem.is_empty() {
                    stem.push('-');
                }
                stem.push_str(&c.to_string_lossy());
            }
            singles.push(Unit { obj: obj_dir.join(format!("{stem}.o")), src });
        }
    }
    if let Some((_, message)) = compile_all(&compiler, &singles).into_iter().min_by_key(|f| f.0) {
        fail(&message);
    }
    for unit in &singles {
        build.object(&unit.obj);
    }
    // Archives the objects and links them and the C++ standard library.
    if let Err(e) = build.try_compile("tavrin_core") {
        fail(&format!(
            "tavrin_derive: cannot archive the C++ core (it needs an archiver: install binutils, \
             e.g. `apt-get install binutils`, or set AR): {e}"
        ));
    }
}

/// One compile: a source (or a bundle of them) and its object.
struct Unit {
    src: PathBuf,
    obj: PathBuf,
}

/// Compiles the units, `threads()` compilers at a time; returns those that
/// failed, by index, with their messages. `cc` gives the command, flags and
/// environment; its own parallel compile would need the jobserver crate and
/// its dependencies built first, which costs more than the jobserver saves.
/// Each compiler writes its messages to a file beside its object, so that
/// none waits on a full pipe while another is waited for.
fn compile_all(compiler: &cc::Tool, units: &[Unit]) -> Vec<(usize, String)> {
    let limit = threads();
    let mut failures = Vec::new();
    let mut running: Vec<(usize, process::Child, PathBuf)> = Vec::new();
    let mut next = 0;
    while next < units.len() || !running.is_empty() {
        if next < units.len() && running.len() < limit {
            let log = units[next].obj.with_extension("log");
            match start(compiler, &units[next], &log) {
                Ok(child) => running.push((next, child, log)),
                Err(message) => failures.push((next, message)),
            }
            next += 1;
            continue;
        }
        // The first started is waited for first: every unit but the last few
        // starts as soon as one before it is done.
        let (i, mut child, log) = running.remove(0);
        let status = child.wait();
        let output = fs::read(&log).unwrap_or_default();
        let _ = fs::remove_file(&log);
        match status {
            Ok(status) if status.success() => {}
            Ok(_) => {
                let _ = fs::remove_file(&units[i].obj);
                failures.push((
                    i,
                    format!(
                        "tavrin_derive: the C++ compiler failed on {} (it needs C++17 support; set CXX to \
                         choose another compiler).\ncommand: {:?}\n{}",
                        units[i].src.display(),
                        command(compiler, &units[i]),
                        String::from_utf8_lossy(&output)
                    ),
                ));
            }
            Err(e) => failures.push((i, format!("{INSTALL_HINT} (cannot wait for the compiler: {e})."))),
        }
    }
    failures
}

fn command(compiler: &cc::Tool, unit: &Unit) -> Command {
    let mut cmd = compiler.to_command();
    cmd.arg("-c").arg(&unit.src);
    if compiler.is_like_msvc() {
        let mut out = OsString::from("-Fo");
        out.push(&unit.obj);
        cmd.arg(out);
    } else {
        cmd.arg("-o").arg(&unit.obj);
    }
    cmd
}

/// Starts the compile of `unit`, its output (stdout and stderr) going to `log`.
fn start(compiler: &cc::Tool, unit: &Unit, log: &Path) -> Result<process::Child, String> {
    let mut cmd = command(compiler, unit);
    let cannot_write = |e| format!("tavrin_derive: cannot write {}: {e}", log.display());
    let file = fs::File::create(log).map_err(cannot_write)?;
    let err = file.try_clone().map_err(cannot_write)?;
    cmd.stdin(Stdio::null())
        .stdout(file)
        .stderr(err)
        .spawn()
        .map_err(|e| format!("{INSTALL_HINT} (cannot run {cmd:?}: {e})."))
}

/// How many compilers to run at once: the cores, capped by cargo's -j.
fn threads() -> usize {
    let cores = thread::available_parallelism().map(|n| n.get()).unwrap_or(1);
    let limit = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(cores);
    cores.min(limit).max(1)
}

/// Standard headers that cost a bundle much to parse beyond those that every
/// source includes (`<string>`, `<optional>`, ...), in the units
/// of `compile_cost`: a bundle pays for each once, however many of its
/// sources include it.
const HEAVY_HEADERS: [(&str, usize); 11] = [
    ("functional", 80),
    ("iostream", 60),
    ("sstream", 60),
    ("unordered_map", 55),
    ("unordered_set", 55),
    ("memory", 45),
    ("map", 35),
    ("iterator", 25),
    ("algorithm", 20),
    ("set", 20),
    ("variant", 15),
];

/// What each source of the core adds to the compile of a bundle, as
/// measured by `bash bench/source_costs.sh` (which prints this table): g++'s
/// instructions beyond the headers that every bundle parses, in tens of
/// millions, and the source's size in bytes then. No estimate from the text
/// comes close: the sources' costs differ by more than their sizes or their
/// calls tell, and the slowest bundle sets the build's time.
const MEASURED: [(&str, usize, usize); 21] = [
    ("asn1_type.cpp", 25, 4653),
    ("attributes.cpp", 182, 29729),
    ("choice.cpp", 112, 14387),
    ("choice/variant.cpp", 59, 8783),
    ("enumerated.cpp", 67, 7573),
    ("lib.cpp", 96, 17125),
    ("local_names.cpp", 25, 2423),
    ("runtime_names.cpp", 11, 1402),
    ("sequence.cpp", 122, 12293),
    ("sequence/field.cpp", 64, 10570),
    ("syntax/error.cpp", 22, 3520),
    ("syntax/generics.cpp", 47, 4268),
    ("syntax/item.cpp", 135, 20425),
    ("syntax/lexer.cpp", 44, 9933),
    ("syntax/literal.cpp", 40, 13146),
    ("syntax/quote.cpp", 83, 16189),
    ("syntax/token.cpp", 30, 6314),
    ("syntax/vec.cpp", 1, 3179),
    ("tag.cpp", 40, 7280),
    ("tag_clash.cpp", 103, 15044),
    ("value_ord.cpp", 54, 6115),
];

/// The sources in `n` bundles of about equal cost to compile, costliest
/// sources first, each bundle in path order. A source costs what `MEASURED`
/// says, in proportion to its size if that has changed; a source not listed
/// costs its `compile_cost`, brought to the same units, plus that of the
/// heavy headers that its bundle does not include yet. A source goes to the
/// bundle that it leaves cheapest: sources that share such headers end up
/// together, and each bundle parses fewer of them.
fn bundle(sources: &[PathBuf], n: usize, include_dir: &Path) -> Vec<Vec<PathBuf>> {
    // (own cost, heavy headers as a bit set, source); the estimated costs of
    // unlisted sources are converted once the listed ones are known.
    let mut costed: Vec<(usize, u32, &PathBuf)> = Vec::new();
    let mut estimated = Vec::new();
    let (mut measured_sum, mut estimate_sum) = (0, 0);
    for s in sources {
        let text = fs::read(s).unwrap_or_default();
        let rel = s.strip_prefix(include_dir).map(|r| r.to_string_lossy().replace('\\', "/"));
        match MEASURED.iter().find(|m| rel.as_deref() == Ok(m.0)) {
            Some(&(_, cost, bytes)) => {
                let cost = if text.len() == bytes { cost } else { cost * text.len() / bytes.max(1) };
                measured_sum += cost;
                estimate_sum += compile_cost(&text);
                costed.push((cost.max(1), 0, s));
            }
            None => {
                let mut seen = Vec::new();
                let heavy = heavy_headers(s, include_dir, &mut seen);
                estimated.push((compile_cost(&text), heavy, s));
            }
        }
    }
    let (num, den) = if measured_sum > 0 { (measured_sum, estimate_sum.max(1)) } else { (1, 1) };
    let scaled = |estimate: usize| estimate * num / den;
    for (own, heavy, s) in estimated {
        costed.push((scaled(own + headers_cost(heavy)).max(1), heavy, s));
    }
    for i in 1..costed.len() {
        let mut j = i;
        while j > 0 && (costed[j].0, costed[j - 1].2) > (costed[j - 1].0, costed[j].2) {
            costed.swap(j, j - 1);
            j -= 1;
        }
    }
    // (cost, heavy headers, members)
    let mut bundles: Vec<(usize, u32, Vec<PathBuf>)> = vec![(0, 0, Vec::new()); n.max(1)];
    for (cost, heavy, src) in costed {
        let own = cost - scaled(headers_cost(heavy)).min(cost);
        let after = |b: &(usize, u32, Vec<PathBuf>)| b.0 + own + scaled(headers_cost(heavy & !b.1));
        let mut best = 0;
        for k in 1..bundles.len() {
            if after(&bundles[k]) < after(&bundles[best]) {
                best = k;
            }
        }
        bundles[best].0 = after(&bundles[best]);
        bundles[best].1 |= heavy;
        bundles[best].2.push(src.clone());
    }
    let mut out = Vec::new();
    for (_, _, mut members) in bundles {
        if !members.is_empty() {
            sort_paths(&mut members);
            out.push(members);
        }
    }
    out
}

fn headers_cost(heavy: u32) -> usize {
    let mut cost = 0;
    for (k, (_, weight)) in HEAVY_HEADERS.iter().enumerate() {
        if heavy & (1 << k) != 0 {
            cost += weight;
        }
    }
    cost
}

/// The heavy standard headers that `file` includes, itself or through the
/// project's headers (`#include "..."`, found next to the including file or
/// in `include_dir`), as a bit set over `HEAVY_HEADERS`. `seen` holds the
/// files already visited.
fn heavy_headers(file: &Path, include_dir: &Path, seen: &mut Vec<PathBuf>) -> u32 {
    if seen.iter().any(|s| s == file) {
        return 0;
    }
    seen.push(file.to_path_buf());
    let Ok(text) = fs::read_to_string(file) else { return 0 };
    let mut heavy = 0;
    for line in text.lines() {
        let Some(rest) = line.trim_start().strip_prefix('#') else { continue };
        let Some(rest) = rest.trim_start().strip_prefix("include") else { continue };
        let rest = rest.trim();
        if let Some(name) = rest.strip_prefix('<').and_then(|r| r.split('>').next()) {
            for (k, (heavy_name, _)) in HEAVY_HEADERS.iter().enumerate() {
                if name == *heavy_name {
                    heavy |= 1 << k;
                }
            }
        } else if let Some(name) = rest.strip_prefix('"').and_then(|r| r.split('"').next()) {
            let beside = file.parent().map(|d| d.join(name));
            let found = match beside {
                Some(path) if path.is_file() => path,
                _ => include_dir.join(name),
            };
            heavy |= heavy_headers(&found, include_dir, seen);
        }
    }
    heavy
}

/// What a source costs to compile, roughly: forty for the source itself,
/// then each call (a name followed by `(`) one, a `TVR_` macro (a Result
/// checked, its value moved, an early return) eight, a lambda (a class of
/// its own, often instantiated in templates) twenty and a mention of
/// `TokenStream` (a stream made, moved and freed) two; comments and literals
/// count nothing. This follows the measured costs of the sources much better
/// than their sizes, as comments make up much of some.
fn compile_cost(text: &[u8]) -> usize {
    let is_word = |c: u8| c.is_ascii_alphanumeric() || c == b'_';
    let mut cost = 40;
    let mut i = 0;
    // Where the last `]` outside comments and literals was, and whether only
    // blanks came since: `](` or `] (` after a capture list opens a lambda.
    let mut after_bracket = false;
    let mut in_capture = false;
    while i < text.len() {
        let c = text[i];
        let next = text.get(i + 1).copied();
        if c == b'/' && next == Some(b'/') {
            while i < text.len() && text[i] != b'\n' {
                i += 1;
            }
        } else if c == b'/' && next == Some(b'*') {
            i += 2;
            while i < text.len() && !(text[i] == b'*' && text.get(i + 1) == Some(&b'/')) {
                i += 1;
            }
            i += 2;
        } else if c == b'"' || c == b'\'' {
            i += 1;
            while i < text.len() && text[i] != c && text[i] != b'\n' {
                i += if text[i] == b'\\' { 2 } else { 1 };
            }
            i += 1;
            after_bracket = false;
        } else if is_word(c) {
            let start = i;
            while i < text.len() && is_word(text[i]) {
                i += 1;
            }
            let word = &text[start..i];
            if word.starts_with(b"TVR_") {
                cost += 8;
            } else if word == b"TokenStream" {
                cost += 2;
            }
            let mut j = i;
            while j < text.len() && text[j].is_ascii_whitespace() {
                j += 1;
            }
            if text.get(j) == Some(&b'(') {
                cost += 1;
            }
            after_bracket = false;
        } else {
            // A capture list: `[` then only `&`, `=`, names, `,` and blanks.
            if c == b'[' {
                in_capture = true;
            } else if c == b']' {
                after_bracket = in_capture;
                in_capture = false;
            } else if c == b'(' && after_bracket {
                cost += 20;
                after_bracket = false;
            } else if !c.is_ascii_whitespace() {
                after_bracket = false;
                if !(c == b'&' || c == b'=' || c == b',') {
                    in_capture = false;
                }
            }
            i += 1;
        }
    }
    cost
}

/// Sorts paths: an insertion sort, as the lists are short and the standard
/// library's sorts cost more to compile than this script takes to run.
fn sort_paths(paths: &mut [PathBuf]) {
    for i in 1..paths.len() {
        let mut j = i;
        while j > 0 && paths[j] < paths[j - 1] {
            paths.swap(j, j - 1);
            j -= 1;
        }
    }
}

/// Gathers the `.cpp` sources to compile and every C++ file (and folder) to
/// watch for changes, walking with an explicit stack.
fn collect(root: &Path, sources: &mut Vec<PathBuf>, watched: &mut Vec<PathBuf>) {
    let mut stack = vec![root.to_path_buf()];
    while let Some(dir) = stack.pop() {
        watched.push(dir.clone());
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => fail(&format!("tavrin_derive: cannot read {}: {e}", dir.display())),
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                stack.push(path);
                continue;
            }
            match path.extension().and_then(|e| e.to_str()) {
                Some("cpp") => {
                    watched.push(path.clone());
                    sources.push(path);
                }
                Some("hpp") | Some("h") => watched.push(path),
                _ => {}
            }
        }
    }
}

/// Fails with the install hint when the compiler cannot be run at all.
fn check_compiler(compiler: &cc::Tool) {
    let path = compiler.path();
    let mut probe = Command::new(path);
    probe.envs(compiler.env().iter().map(|(k, v)| (k, v))).stdin(Stdio::null());
    // cl.exe has no --version; started bare, it prints its banner and stops.
    if !compiler.is_like_msvc() {
        probe.arg("--version");
    }
    match probe.output() {
        Ok(out) if out.status.success() || compiler.is_like_msvc() => {}
        Ok(out) => fail(&format!(
            "{INSTALL_HINT}.\n`{} --version` failed:\n{}",
            path.display(),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) if e.kind() == ErrorKind::NotFound => {
            fail(&format!("{INSTALL_HINT} (`{}` was not found).", path.display()))
        }
        Err(e) => fail(&format!("{INSTALL_HINT} (cannot run `{}`: {e}).", path.display())),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    process::exit(1);
}
