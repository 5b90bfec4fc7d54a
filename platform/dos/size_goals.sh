# Real DOS. The most bytes each program may take as the build ships it (packed where that pays):
# the one place that holds them. tests/dosbox/sizes.sh holds every program to its goal and
# bench/dos_sizes.sh shows each beside it; both source this file.
declare -A size_goals=([WORDHUNT]=6144 [TELLEXIT]=5120 [FIND]=4096)
# Every program not named above.
size_goal_otherwise=8192

# The goal of the program named (in capitals, without .COM).
size_goal() {
  echo "${size_goals[$1]:-$size_goal_otherwise}"
}
