set terminal pngcairo size 960,560 font 'sans,11'
set output 's29a_side.png'
set multiplot layout 1,2 title 'Wall time against n (median; timeout 20 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:60]
$d_knapsack10_0 << EOD
60 0.00827832
EOD
$d_knapsack10_1 << EOD
60 0.012731
EOD
$d_knapsack10_2 << EOD
60 0.0897337
EOD
$d_knapsack10_3 << EOD
60 0.103929
EOD
$d_knapsack10_4 << EOD
60 20
EOD
$d_knapsack10_5 << EOD
60 0.138803
EOD
$d_knapsack10_6 << EOD
60 0.596446
EOD
$d_knapsack10_7 << EOD
60 0.252051
EOD
set title 'knapsack10'
plot $d_knapsack10_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack10_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack10_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack10_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack10_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, $d_knapsack10_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'symphony' noenhanced, $d_knapsack10_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs' noenhanced, $d_knapsack10_7 using 1:2 with linespoints lw 2 pt 11 lc rgb '#2ca02c' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
30 0.131556
EOD
$d_mixed_1 << EOD
30 0.141993
EOD
$d_mixed_2 << EOD
30 1.23045
EOD
$d_mixed_3 << EOD
30 1.4214
EOD
$d_mixed_4 << EOD
30 8.35575
EOD
$d_mixed_5 << EOD
30 2.68513
EOD
$d_mixed_6 << EOD
30 2.82212
EOD
$d_mixed_7 << EOD
30 2.58915
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, $d_mixed_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'symphony' noenhanced, $d_mixed_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs' noenhanced, $d_mixed_7 using 1:2 with linespoints lw 2 pt 11 lc rgb '#2ca02c' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
unset multiplot
