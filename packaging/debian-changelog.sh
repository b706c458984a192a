#!/bin/sh
# Writes the Debian changelog of the package from CHANGELOG.md: one entry for each
# `## VERSION - YYYY-MM-DD HH:MM UTC` section, its `- ` items as `*` lines wrapped within 80 columns.
#   packaging/debian-changelog.sh CHANGELOG.md "NAME <EMAIL>" > changelog
set -eu
changelog=$1
maintainer=$2

# The sections' times in the changelog's own form (RFC 5322).
dates=$(sed -n 's/^## [^ ]* - \([0-9-]* [0-9:]* UTC\)$/\1/p' "$changelog" | while read -r when; do
  printf '%s=%s\n' "$when" "$(LC_ALL=C date -u -R -d "$when")"
done)

awk -v maintainer="$maintainer" -v dates="$dates" '
  BEGIN {
    n = split(dates, pairs, "\n")
    for (i = 1; i <= n; i++) { eq = index(pairs[i], "="); when[substr(pairs[i], 1, eq - 1)] = substr(pairs[i], eq + 1) }
  }
  function flush_item(   words, count, i, line) {
    if (item == "") return
    gsub(/`/, "", item)
    count = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= count; i++) {
      if (length(line) + 1 + length(words[i]) > 78 && line != "  *") { print line; line = "   " }
      line = line " " words[i]
    }
    print line
    item = ""
  }
  function close_entry() {
    flush_item()
    if (version != "") printf "\n -- %s  %s\n", maintainer, stamp
  }
  /^## / {
    close_entry()
    if (version != "") print ""
    version = $2; stamp = when[$4 " " $5 " " $6]
    if (stamp == "") { print "no date and time in: " $0 > "/dev/stderr"; exit 1 }
    printf "ravelmap (%s) unstable; urgency=medium\n\n", version
    next
  }
  version == "" { next }
  /^- / { flush_item(); item = substr($0, 3); next }
  /^  / && item != "" { item = item " " substr($0, 3); next }
  END { close_entry() }
' "$changelog"
