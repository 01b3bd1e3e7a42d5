set terminal pngcairo size 1440,560 font 'sans,11'
set output 'before.png'
set multiplot layout 1,3 title 'Wall time against n (median; timeout 10 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:30]
$d_knapsack_0 << EOD
10 0.003377
15 0.003014
20 0.009146
25 0.203702
30 1.47421
35 8.00939
40 10
EOD
$d_knapsack_1 << EOD
10 0.002897
15 0.002383
20 0.003022
25 0.005463
30 0.01338
35 0.005021
40 0.004356
45 0.00403
50 0.005233
55 0.007917
60 0.01055
EOD
$d_knapsack_2 << EOD
10 0.014479
15 0.015326
20 0.065715
25 0.040741
30 0.355852
35 0.038314
40 0.03517
45 0.038277
50 0.03236
55 0.059824
60 0.052132
EOD
$d_knapsack_3 << EOD
10 0.003447
15 0.003971
20 0.007053
25 0.009245
30 0.016209
35 0.009867
40 0.010363
45 0.015763
50 0.01679
55 0.040508
60 0.031019
EOD
$d_knapsack_4 << EOD
10 0.005934
15 0.035215
20 1.01172
25 10
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.003192
15 0.003507
20 0.003048
25 0.003357
30 0.00436
35 0.009557
40 0.031364
45 0.024302
50 0.138266
55 0.143448
60 0.083667
65 0.55307
70 0.516847
75 0.398951
80 1.72161
EOD
$d_covering_1 << EOD
10 0.001803
15 0.00317
20 0.002966
25 0.002272
30 0.002404
35 0.003053
40 0.003374
45 0.00258
50 0.003035
55 0.003449
60 0.003844
65 0.003017
70 0.00497
75 0.003324
80 0.004654
EOD
$d_covering_2 << EOD
10 0.009957
15 0.011698
20 0.013231
25 0.010141
30 0.015135
35 0.013779
40 0.01912
45 0.011563
50 0.03218
55 0.012517
60 0.014706
65 0.012963
70 0.037432
75 0.013087
80 0.014635
EOD
$d_covering_3 << EOD
10 0.003157
15 0.003203
20 0.004003
25 0.003237
30 0.003382
35 0.003889
40 0.004041
45 0.004072
50 0.004226
55 0.003975
60 0.005042
65 0.004303
70 0.004561
75 0.004739
80 0.004686
EOD
$d_covering_4 << EOD
10 0.003445
15 0.003582
20 0.005696
25 0.014031
30 0.009036
35 0.020017
40 0.023649
45 0.028521
50 0.015192
55 0.0519
60 0.131747
65 0.07907
70 0.292396
75 0.154335
80 0.278986
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.002785
15 0.003813
20 0.006012
25 0.009786
30 2.52902
EOD
$d_mixed_1 << EOD
10 0.001986
15 0.003713
20 0.005284
25 0.004892
30 0.11878
EOD
$d_mixed_2 << EOD
10 0.012557
15 0.137931
20 0.134223
25 0.024325
30 1.12449
EOD
$d_mixed_3 << EOD
10 0.003376
15 0.004612
20 0.006439
25 0.004109
30 1.1869
EOD
$d_mixed_4 << EOD
10 0.003932
15 0.013358
20 0.042797
25 0.031257
30 8.26542
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
unset multiplot
