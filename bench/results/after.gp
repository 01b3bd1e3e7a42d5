set terminal pngcairo size 1920,560 font 'sans,11'
set output 'after.png'
set multiplot layout 1,4 title 'Wall time against n (median; timeout 20 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:60]
$d_knapsack_0 << EOD
10 0.00216606
15 0.00217942
20 0.00192389
25 0.00209855
30 0.00420183
35 0.00246782
40 0.0026277
45 0.00276956
50 0.00235867
55 0.00445981
60 0.00468677
70 0.00923158
80 0.00807802
100 0.0383336
EOD
$d_knapsack_1 << EOD
10 0.00309489
15 0.00273729
20 0.00219261
25 0.00389471
30 0.00865647
35 0.00385164
40 0.00387116
45 0.00390708
50 0.00322245
55 0.00784655
60 0.00987
70 0.0109348
80 0.0148148
100 0.0297087
EOD
$d_knapsack_2 << EOD
10 0.0173883
15 0.011717
20 0.0563211
25 0.0368608
30 0.325328
35 0.0365862
40 0.0324267
45 0.0364069
50 0.028634
55 0.0564174
60 0.0481108
70 0.05132
80 0.0436021
100 0.28137
EOD
$d_knapsack_3 << EOD
10 0.00417815
15 0.00354336
20 0.00451028
25 0.00822721
30 0.0153341
35 0.0109364
40 0.0100245
45 0.0152516
50 0.016975
55 0.0396662
60 0.0303117
70 0.0604063
80 0.0503563
100 0.40773
EOD
$d_knapsack_4 << EOD
10 0.00861915
15 0.00946286
20 0.0214915
25 0.0379676
30 0.120411
35 0.0403554
40 0.0396462
45 0.0457761
50 0.0336746
55 0.0700722
60 0.0844057
70 0.0928545
80 0.0405656
100 0.553818
EOD
$d_knapsack_5 << EOD
10 0.204531
15 0.206828
20 0.220098
25 0.230234
30 0.366303
35 0.287189
40 0.255053
45 0.304379
50 0.247035
55 0.330446
60 0.388993
70 0.45764
80 0.320958
100 0.718718
EOD
$d_knapsack_6 << EOD
10 0.003306
15 0.002443
20 0.021564
25 0.036988
30 0.159925
35 0.086362
40 0.049987
45 0.103592
50 0.043297
55 0.123626
60 0.183429
70 0.255832
80 0.116409
100 0.520969
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_knapsack10_0 << EOD
60 0.0110729
70 0.0481381
80 0.00728355
100 0.0867482
EOD
$d_knapsack10_1 << EOD
60 0.010137
70 0.0389742
80 0.0127185
100 0.0264952
EOD
$d_knapsack10_2 << EOD
60 0.0740616
70 0.270916
80 0.0456675
100 0.0774242
EOD
$d_knapsack10_3 << EOD
60 0.0864004
70 0.080666
80 0.0833374
100 0.446705
EOD
$d_knapsack10_4 << EOD
60 0.116296
70 0.485693
80 0.0951275
100 0.226694
EOD
$d_knapsack10_5 << EOD
60 0.402032
70 0.693691
80 0.462264
100 0.499528
EOD
$d_knapsack10_6 << EOD
60 0.205113
70 0.492114
80 0.260319
100 0.276601
EOD
set title 'knapsack10'
plot $d_knapsack10_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack10_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack10_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack10_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack10_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack10_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack10_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00223679
15 0.00236666
20 0.00188629
25 0.00200306
30 0.00204656
35 0.00203322
40 0.00215079
45 0.00231727
50 0.0023319
55 0.00239028
60 0.00268436
65 0.00308744
70 0.00337785
75 0.00284327
80 0.00274946
100 0.00525147
EOD
$d_covering_1 << EOD
10 0.00274382
15 0.00288307
20 0.00197791
25 0.00194874
30 0.00205526
35 0.00206075
40 0.00224885
45 0.00245332
50 0.00262939
55 0.00319134
60 0.00273647
65 0.00359303
70 0.00488007
75 0.00439025
80 0.00340734
100 0.00706703
EOD
$d_covering_2 << EOD
10 0.0132352
15 0.0120981
20 0.0112559
25 0.0101148
30 0.0146365
35 0.0114363
40 0.017675
45 0.0118423
50 0.0288842
55 0.0108196
60 0.0100885
65 0.0144304
70 0.03772
75 0.011848
80 0.0121813
100 0.018079
EOD
$d_covering_3 << EOD
10 0.00392632
15 0.00322737
20 0.00306715
25 0.0031912
30 0.00323128
35 0.00330137
40 0.00345605
45 0.00327398
50 0.00361024
55 0.00347377
60 0.00352475
65 0.00381996
70 0.0042424
75 0.00419097
80 0.00431722
100 0.00563846
EOD
$d_covering_4 << EOD
10 0.00741811
15 0.00564817
20 0.00658465
25 0.00521896
30 0.0071924
35 0.00577142
40 0.00782719
45 0.00482311
50 0.0101682
55 0.00524865
60 0.00767767
65 0.00747647
70 0.0118205
75 0.00663373
80 0.00677061
100 0.0152182
EOD
$d_covering_5 << EOD
10 0.248622
15 0.223738
20 0.223386
25 0.219175
30 0.222792
35 0.207493
40 0.23121
45 0.21278
50 0.214333
55 0.214155
60 0.215013
65 0.220697
70 0.220365
75 0.210501
80 0.214328
100 0.2224
EOD
$d_covering_6 << EOD
10 0.00168
15 0.002078
20 0.002099
25 0.002283
30 0.002489
35 0.002342
40 0.004625
45 0.00233
50 0.00884
55 0.002536
60 0.00253
65 0.002991
70 0.009387
75 0.003045
80 0.005096
100 0.010979
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_covering_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_covering_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00196578
15 0.00246431
20 0.00415308
25 0.00215711
30 0.380182
EOD
$d_mixed_1 << EOD
10 0.00217111
15 0.00430413
20 0.00640276
25 0.00460926
30 0.130387
EOD
$d_mixed_2 << EOD
10 0.0130549
15 0.127458
20 0.195485
25 0.0293358
30 1.10111
EOD
$d_mixed_3 << EOD
10 0.00329247
15 0.00402898
20 0.00630938
25 0.00491452
30 1.20927
EOD
$d_mixed_4 << EOD
10 0.0106504
15 0.0963955
20 0.191151
25 0.0486529
30 2.82635
EOD
$d_mixed_5 << EOD
10 0.226703
15 0.261793
20 0.289042
25 0.238718
30 3.06958
EOD
$d_mixed_6 << EOD
10 0.003032
15 0.024108
20 0.064094
25 0.00946
30 2.83058
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_mixed_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_mixed_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
unset multiplot
