# The sequential round trips of bench/run-user, shell beside bare: one histogram each, on
# the same axes. gnuplot -e "dir='OUT'" bench/user_plot.gp
shell = dir.'/round-trip-shell.txt'
bare = dir.'/round-trip-bare.txt'
stats shell using 1 name 'S' nooutput
stats bare using 1 name 'B' nooutput
# The bulk of both; samples past 2.5 times the larger median stay off the plot (the tail).
lo = floor(S_min < B_min ? S_min : B_min)
hi = (S_median > B_median ? S_median : B_median) * 2.5
# Samples come in steps of 2 us (the page's 20 us clock over 10 calls): whole steps per bin.
width = 2 * ceil((hi - lo) / 60.0 / 2)
bin(x) = lo + width * floor((x - lo) / width) + width / 2
# One height scale for both.
set table $shell_bins
plot shell using (bin($1)):(1.0 / S_records) smooth frequency
set table $bare_bins
plot bare using (bin($1)):(1.0 / B_records) smooth frequency
unset table
stats $shell_bins using 2 name 'SB' nooutput
stats $bare_bins using 2 name 'BB' nooutput
top = (SB_max > BB_max ? SB_max : BB_max) * 1.1

set terminal pngcairo size 1200,500 font 'DejaVu Sans,10'
set output dir.'/round-trip.png'
set multiplot layout 1,2 title sprintf('tts\_available round trip, mean of 10 sequential calls per sample (%d samples each)', S_records)
set xrange [lo:hi]
set yrange [0:top]
set xlabel 'microseconds per call'
set ylabel 'share of samples'
set style fill solid 0.6 noborder
set boxwidth width * 0.9
set key top right
set title sprintf('shell: median %.1f us', S_median)
plot $shell_bins using 1:2 with boxes lc rgb '#c0392b' title 'shell'
set title sprintf('bare window: median %.1f us', B_median)
plot $bare_bins using 1:2 with boxes lc rgb '#2471a3' title 'bare'
unset multiplot
